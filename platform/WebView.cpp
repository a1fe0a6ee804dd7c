#include "platform/WebView.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/WebContext.h"

namespace platform {
namespace {

// The script world of our own page script. Its message handlers exist only there, so the
// page's own scripts, which run in the main world, cannot post to them.
constexpr const char* kScriptWorld = "orvenna-browser";
constexpr const char* kDocumentCompleteMessage = "orvennaDocumentComplete";
constexpr const char* kLinkClickedMessage = "orvennaLinkClicked";

// Injected into every frame at document start. load-changed tells only about the top page;
// this reports each document's load event, frames included. Clicks are seen in the capture
// phase at the window, before any page handler can stop them, and are never prevented.
constexpr const char* kPageScript = R"js(
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) {
    return;
  }
  const completed = handlers.orvennaDocumentComplete;
  const clicked = handlers.orvennaLinkClicked;
  window.addEventListener('load', () => completed.postMessage(String(document.URL)));
  window.addEventListener('click', (event) => {
    for (let node = event.target; node; node = node.parentNode) {
      const name = String(node.nodeName).toUpperCase();
      if (name !== 'A' && name !== 'AREA') {
        continue;
      }
      let href = node.href;
      if (href && typeof href === 'object') {  // an SVG link
        href = new URL(href.animVal, document.baseURI).href;
      }
      if (href) {
        clicked.postMessage(String(href));
      }
      return;
    }
  }, true);
})();
)js";

// A page that kills its web process again and again is not loaded for ever.
constexpr int kMaxReloadsAfterCrash = 3;

std::string MessageText(WebKitJavascriptResult* message) {
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (value == nullptr || !jsc_value_is_string(value)) {
        return {};
    }
    GCharPtr text(jsc_value_to_string(value));
    return text ? std::string(text.get()) : std::string();
}

gboolean ReleaseObject(gpointer object) {
    g_object_unref(object);
    return G_SOURCE_REMOVE;
}

bool IsContextMenuKey(const GdkEventKey& event) {
    return event.keyval == GDK_KEY_Menu ||
           (event.keyval == GDK_KEY_F10 && (event.state & GDK_SHIFT_MASK) != 0);
}

}  // namespace

struct WebView::Page {
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    NavigationHandler beforeNavigate;
    AddressHandler documentComplete;
    AddressHandler linkClicked;
    bool contextMenuBlocked = false;
    int reloadsAfterCrash = 0;  // since the last load that finished

    // Each handler is copied before the call: the call may destroy this page.
    bool ReportNavigation(const std::string& url) const {
        NavigationHandler handler = beforeNavigate;
        return handler && handler(url);
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
        return GuardCallback(FALSE, [&]() -> gboolean {
            if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                return FALSE;  // responses: the engine's own choice (show or download)
            }
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // The decision belongs to the signal's emitter, so it is still there when the
            // handler has destroyed this page.
            const bool cancel =
                static_cast<Page*>(self)->ReportNavigation(uri != nullptr ? uri : "");
            if (cancel || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                webkit_policy_decision_ignore(decision);
            } else {
                webkit_policy_decision_use(decision);
            }
            return TRUE;
        });
    }

    // window.open(): a new view is asked for without a new-window policy decision.
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
        return GuardCallback(static_cast<GtkWidget*>(nullptr), [&]() -> GtkWidget* {
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            static_cast<Page*>(self)->ReportNavigation(uri != nullptr ? uri : "");
            return nullptr;  // no second window
        });
    }

    static void OnDocumentComplete(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                   gpointer self) {
        GuardCallback(0, [&] {
            AddressHandler handler = static_cast<Page*>(self)->documentComplete;
            if (handler) {
                handler(MessageText(message));
            }
            return 0;
        });
    }

    static void OnLinkClicked(WebKitUserContentManager*, WebKitJavascriptResult* message,
                              gpointer self) {
        GuardCallback(0, [&] {
            AddressHandler handler = static_cast<Page*>(self)->linkClicked;
            if (handler) {
                handler(MessageText(message));
            }
            return 0;
        });
    }

    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED) {
            static_cast<Page*>(self)->reloadsAfterCrash = 0;
        }
    }

    static void OnWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason, gpointer self) {
        GuardCallback(0, [&] {
            auto* page = static_cast<Page*>(self);
            if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
                return 0;
            }
            if (page->reloadsAfterCrash >= kMaxReloadsAfterCrash) {
                DebugOutput("web process ended again; the page is left as it is");
                return 0;
            }
            ++page->reloadsAfterCrash;
            DebugOutput("web process ended; loading the page again");
            webkit_web_view_reload(view);
            return 0;
        });
    }

    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer self) {
        return static_cast<Page*>(self)->contextMenuBlocked ? TRUE : FALSE;
    }

    static gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer self) {
        return static_cast<Page*>(self)->contextMenuBlocked && event->button == GDK_BUTTON_SECONDARY
                   ? TRUE
                   : FALSE;
    }

    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
        return static_cast<Page*>(self)->contextMenuBlocked && IsContextMenuKey(*event) ? TRUE
                                                                                        : FALSE;
    }
};

WebView::WebView() : m_page(std::make_unique<Page>()) {
    Page* page = m_page.get();
    page->content = webkit_user_content_manager_new();
    // Handlers first, then the names: a message never arrives without its handler.
    g_signal_connect(page->content,
                     (std::string("script-message-received::") + kDocumentCompleteMessage).c_str(),
                     G_CALLBACK(Page::OnDocumentComplete), page);
    g_signal_connect(page->content,
                     (std::string("script-message-received::") + kLinkClickedMessage).c_str(),
                     G_CALLBACK(Page::OnLinkClicked), page);
    webkit_user_content_manager_register_script_message_handler_in_world(
        page->content, kDocumentCompleteMessage, kScriptWorld);
    webkit_user_content_manager_register_script_message_handler_in_world(
        page->content, kLinkClickedMessage, kScriptWorld);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
        kPageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(page->content, script);

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    page->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              SharedWebContext(), "user-content-manager",
                                              page->content, "settings", settings, nullptr));
    g_object_ref_sink(page->view);  // ours until the destructor, whatever its parent does

    g_signal_connect(page->view, "decide-policy", G_CALLBACK(Page::OnDecidePolicy), page);
    g_signal_connect(page->view, "create", G_CALLBACK(Page::OnCreate), page);
    g_signal_connect(page->view, "load-changed", G_CALLBACK(Page::OnLoadChanged), page);
    g_signal_connect(page->view, "web-process-terminated", G_CALLBACK(Page::OnWebProcessTerminated),
                     page);
    g_signal_connect(page->view, "context-menu", G_CALLBACK(Page::OnContextMenu), page);
    g_signal_connect(page->view, "button-press-event", G_CALLBACK(Page::OnButton), page);
    g_signal_connect(page->view, "button-release-event", G_CALLBACK(Page::OnButton), page);
    g_signal_connect(page->view, "key-press-event", G_CALLBACK(Page::OnKey), page);
    g_signal_connect(page->view, "key-release-event", G_CALLBACK(Page::OnKey), page);
}

WebView::~WebView() {
    Page* page = m_page.get();
    g_signal_handlers_disconnect_by_data(page->view, page);
    g_signal_handlers_disconnect_by_data(page->content, page);
    webkit_web_view_stop_loading(page->view);
    gtk_widget_destroy(GTK_WIDGET(page->view));  // out of its parent, its page closed
    // The last references go once the main loop is back: the destructor may run inside one of
    // the view's own signals, which must not end with the view finalised under it.
    g_idle_add(ReleaseObject, page->view);
    g_idle_add(ReleaseObject, page->content);
}

GtkWidget* WebView::Widget() const {
    return GTK_WIDGET(m_page->view);
}

bool WebView::LoadUri(const std::string& uri) {
    if (uri.empty() || !g_uri_is_valid(uri.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        return false;
    }
    webkit_web_view_load_uri(m_page->view, uri.c_str());
    return true;
}

void WebView::SetBeforeNavigateHandler(NavigationHandler handler) {
    m_page->beforeNavigate = std::move(handler);
}

void WebView::SetDocumentCompleteHandler(AddressHandler handler) {
    m_page->documentComplete = std::move(handler);
}

void WebView::SetLinkClickedHandler(AddressHandler handler) {
    m_page->linkClicked = std::move(handler);
}

void WebView::SetContextMenuBlocked(bool blocked) {
    m_page->contextMenuBlocked = blocked;
}

}  // namespace platform
