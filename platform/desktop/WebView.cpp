#include "platform/desktop/WebView.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/SignalConnection.h"
#include "platform/desktop/PermissionRequests.h"
#include "platform/desktop/WebContext.h"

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
  // The nearest enclosing <a> (HTML or SVG) counts, with or without an address; an image
  // map's <area> is no link here.
  window.addEventListener('click', (event) => {
    for (let node = event.target; node; node = node.parentNode) {
      if (String(node.nodeName).toUpperCase() !== 'A') {
        continue;
      }
      let href = node.href;
      if (href && typeof href === 'object') {  // an SVG link's address comes unresolved
        href = href.animVal ? new URL(href.animVal, document.baseURI).href : '';
      }
      clicked.postMessage(String(href || ''));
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

// This engine has no policy that accelerates only the pages that ask for it (on-demand reads
// back as always): a view is composited on the GPU or not at all.
WebKitHardwareAccelerationPolicy EnginePolicy(RenderingPath path) {
    return path == RenderingPath::Software ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                           : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

GObjectPtr<WebKitSettings> EngineSettings(const WebViewOptions& options) {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    // The engine's switch for all JavaScript would silence the view's own page script too, and
    // with it the reports of completed documents and clicked links: only the page's scripts go.
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_enable_javascript_markup(settings.get(), options.javaScript);
    webkit_settings_set_enable_developer_extras(settings.get(), options.developerExtras);
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     EnginePolicy(ConfiguredRendering()));
    if (!options.userAgentAddition.empty()) {
        const std::string agent = std::string(webkit_settings_get_user_agent(settings.get())) +
                                  " " + options.userAgentAddition;
        webkit_settings_set_user_agent(settings.get(), agent.c_str());
    }
    return settings;
}

// The engine's own default lets media autoplay muted only.
GObjectPtr<WebKitWebsitePolicies> EnginePolicies(const WebViewOptions& options) {
    return GObjectPtr<WebKitWebsitePolicies>(webkit_website_policies_new_with_policies(
        "autoplay",
        options.soundWithoutGesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
        nullptr));
}

}  // namespace

struct WebView::Page {
    GObjectPtr<WebKitUserContentManager> content;
    GObjectPtr<WebKitWebView> view;
    NavigationHandler beforeNavigate;
    AddressHandler documentComplete;
    AddressHandler linkClicked;
    AddressHandler newWindow;
    KeyFilter keyPressFilter;
    std::function<void(bool enter)> fullScreen;
    PermissionHandler permissions;
    bool contextMenuBlocked = false;
    bool focusWhenShown = false;  // the page had the keyboard when it was hidden
    int reloadsAfterCrash = 0;    // since the last load that finished
    std::vector<SignalConnection> signals;

    // Each handler is copied before the call: the call may destroy this page.
    bool ReportNavigation(const char* uri) const {
        NavigationHandler handler = beforeNavigate;
        return handler && handler(uri != nullptr ? uri : "");
    }
    static void Report(const AddressHandler& handler, WebKitJavascriptResult* message) {
        AddressHandler copy = handler;
        if (copy) {
            copy(MessageText(message));
        }
    }

    gboolean DecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;  // responses: the engine's own choice (show or download)
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // The decision belongs to the signal's emitter, so it is still there when the handler
        // has destroyed this page.
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const bool cancel = ReportNavigation(uri);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            if (!cancel) {
                ReportNewWindow(uri);
            }
        } else if (cancel) {
            webkit_policy_decision_ignore(decision);
        } else {
            webkit_policy_decision_use(decision);
        }
        return TRUE;
    }

    void ReportNewWindow(const char* uri) const {
        AddressHandler handler = newWindow;
        if (handler && uri != nullptr && *uri != '\0') {
            handler(uri);
        }
    }

    void WebProcessTerminated(WebKitWebView* webView, WebKitWebProcessTerminationReason reason) {
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
            return;
        }
        if (reloadsAfterCrash >= kMaxReloadsAfterCrash) {
            DebugOutput("web process ended again; the page is left as it is");
            return;
        }
        ++reloadsAfterCrash;
        DebugOutput("web process ended; loading the page again");
        webkit_web_view_reload(webView);
    }

    gboolean FilterKey(const GdkEventKey& event) const {
        if (contextMenuBlocked && IsContextMenuKey(event)) {
            return TRUE;
        }
        KeyFilter filter = keyPressFilter;
        return event.type == GDK_KEY_PRESS && filter && filter(event) ? TRUE : FALSE;
    }

    bool IsAllowed(PagePermission permission, const std::string& requester) const {
        PermissionHandler handler = permissions;
        return handler && handler(permission, requester);
    }

    void DecidePermission(WebKitWebView* webView, WebKitPermissionRequest* request) const {
        // Answered before anything else can happen: a request left open keeps the page's
        // promise pending for good.
        const PagePermission permission = PermissionOf(request);
        const std::string requester = RequesterOf(request, webView);
        const bool allowed = IsAllowed(permission, requester);
        DebugOutput(std::string("page permission ") + (allowed ? "allowed" : "refused") + ": " +
                    std::string(PermissionName(permission)));
        if (allowed) {
            webkit_permission_request_allow(request);
        } else {
            webkit_permission_request_deny(request);
        }
    }

    void AnswerPermissionQuery(WebKitPermissionStateQuery* query) const {
        WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
        GCharPtr requester(origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr);
        const bool allowed =
            IsAllowed(PermissionNamed(webkit_permission_state_query_get_name(query)),
                      requester ? requester.get() : "");
        webkit_permission_state_query_finish(
            query, allowed ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
    }

    void Connect() {
        ConnectScriptMessages();
        ConnectNavigation();
        ConnectPointerAndKeys();
        ConnectFullScreen();
        ConnectPermissions();
    }

    // The page's element full screen: true keeps the engine from full-screening the top-level
    // window, which in the game host is the embedded plug and cannot cover the monitor.
    void ConnectFullScreen() {
        for (const bool enter : {true, false}) {
            signals.push_back(SignalConnection::Connect<gboolean(WebKitWebView*)>(
                view.get(), enter ? "enter-fullscreen" : "leave-fullscreen", FALSE,
                [this, enter](WebKitWebView*) -> gboolean {
                    std::function<void(bool)> handler = fullScreen;
                    if (!handler) {
                        return FALSE;
                    }
                    handler(enter);
                    return TRUE;
                }));
        }
    }

    // The page's permission requests and queries, each answered at once.
    void ConnectPermissions() {
        WebKitWebView* webView = view.get();
        // The handlers run guarded; should one throw, the fallback TRUE leaves the request to
        // be dropped undecided, which the engine takes as refused.
        signals.push_back(
            SignalConnection::Connect<gboolean(WebKitWebView*, WebKitPermissionRequest*)>(
                webView, "permission-request", TRUE,
                [this](WebKitWebView* w, WebKitPermissionRequest* request) {
                    DecidePermission(w, request);
                    return TRUE;
                }));
        signals.push_back(
            SignalConnection::Connect<gboolean(WebKitWebView*, WebKitPermissionStateQuery*)>(
                webView, "query-permission-state", FALSE,
                [this](WebKitWebView*, WebKitPermissionStateQuery* query) {
                    AnswerPermissionQuery(query);
                    return TRUE;
                }));
    }

    // The page script's reports: completed documents and link clicks.
    void ConnectScriptMessages() {
        using Message = void(WebKitUserContentManager*, WebKitJavascriptResult*);
        signals.push_back(SignalConnection::Connect<Message>(
            content.get(),
            (std::string("script-message-received::") + kDocumentCompleteMessage).c_str(),
            [this](WebKitUserContentManager*, WebKitJavascriptResult* message) {
                Report(documentComplete, message);
            }));
        signals.push_back(SignalConnection::Connect<Message>(
            content.get(), (std::string("script-message-received::") + kLinkClickedMessage).c_str(),
            [this](WebKitUserContentManager*, WebKitJavascriptResult* message) {
                Report(linkClicked, message);
            }));
    }

    // Navigations, new windows, loads and the web process's end.
    void ConnectNavigation() {
        WebKitWebView* webView = view.get();
        signals.push_back(SignalConnection::Connect<gboolean(WebKitWebView*, WebKitPolicyDecision*,
                                                             WebKitPolicyDecisionType)>(
            webView, "decide-policy", FALSE,
            [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
                return DecidePolicy(decision, type);
            }));
        // window.open(): a new view is asked for without a new-window policy decision.
        signals.push_back(
            SignalConnection::Connect<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
                webView, "create", nullptr,
                [this](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
                    const char* uri =
                        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                    if (!ReportNavigation(uri)) {
                        ReportNewWindow(uri);
                    }
                    return nullptr;  // no second window
                }));
        signals.push_back(SignalConnection::Connect<void(WebKitWebView*, WebKitLoadEvent)>(
            webView, "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) {
                if (event == WEBKIT_LOAD_FINISHED) {
                    reloadsAfterCrash = 0;
                }
            }));
        signals.push_back(
            SignalConnection::Connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
                webView, "web-process-terminated",
                [this](WebKitWebView* w, WebKitWebProcessTerminationReason reason) {
                    WebProcessTerminated(w, reason);
                }));
    }

    // The engine's menu on the right button and the Menu key, and the key filter.
    void ConnectPointerAndKeys() {
        WebKitWebView* webView = view.get();
        signals.push_back(SignalConnection::Connect<gboolean(WebKitWebView*, WebKitContextMenu*,
                                                             GdkEvent*, WebKitHitTestResult*)>(
            webView, "context-menu", FALSE,
            [this](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*) {
                return contextMenuBlocked ? TRUE : FALSE;
            }));
        for (const char* signal : {"button-press-event", "button-release-event"}) {
            signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventButton*)>(
                webView, signal, FALSE, [this](GtkWidget*, GdkEventButton* event) {
                    return contextMenuBlocked && event->button == GDK_BUTTON_SECONDARY ? TRUE
                                                                                       : FALSE;
                }));
        }
        for (const char* signal : {"key-press-event", "key-release-event"}) {
            signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventKey*)>(
                webView, signal, FALSE,
                [this](GtkWidget*, GdkEventKey* event) { return FilterKey(*event); }));
        }
    }
};

bool ApplyConfiguredRendering(GtkWidget* engineView) {
    if (!WEBKIT_IS_WEB_VIEW(engineView)) {
        return false;
    }
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(engineView)),
        EnginePolicy(ConfiguredRendering()));
    return true;
}

WebView::WebView(const WebViewOptions& options) : m_page(std::make_unique<Page>()) {
    Page* page = m_page.get();
    page->content = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    WebKitUserContentManager* content = page->content.get();
    g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
        kPageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);

    const GObjectPtr<WebKitSettings> settings = EngineSettings(options);
    const GObjectPtr<WebKitWebsitePolicies> policies = EnginePolicies(options);
    // Ours until the destructor, whatever its parent does.
    page->view = AdoptObject(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(), "user-content-manager", content,
        "settings", settings.get(), "website-policies", policies.get(), nullptr)));
    // Handlers first, then the names: a message never arrives without its handler.
    page->Connect();
    webkit_user_content_manager_register_script_message_handler_in_world(
        content, kDocumentCompleteMessage, kScriptWorld);
    webkit_user_content_manager_register_script_message_handler_in_world(
        content, kLinkClickedMessage, kScriptWorld);
}

WebView::~WebView() {
    Page* page = m_page.get();
    page->signals.clear();
    webkit_web_view_stop_loading(page->view.get());
    gtk_widget_destroy(GTK_WIDGET(page->view.get()));  // out of its parent, its page closed
    // The last references go once the main loop is back: the destructor may run inside one of
    // the view's own signals, which must not end with the view finalised under it.
    g_idle_add(ReleaseObject, page->view.release());
    g_idle_add(ReleaseObject, page->content.release());
}

GtkWidget* WebView::Widget() const {
    return GTK_WIDGET(m_page->view.get());
}

bool WebView::LoadUri(const std::string& uri) {
    if (uri.empty() || !g_uri_is_valid(uri.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        return false;
    }
    webkit_web_view_load_uri(m_page->view.get(), uri.c_str());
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

void WebView::SetNewWindowHandler(AddressHandler handler) {
    m_page->newWindow = std::move(handler);
}

void WebView::SetKeyPressFilter(KeyFilter filter) {
    m_page->keyPressFilter = std::move(filter);
}

void WebView::SetFullScreenHandler(std::function<void(bool enter)> handler) {
    m_page->fullScreen = std::move(handler);
}

void WebView::LeaveFullScreen() {
    // The engine's GTK interface has no call for it; the page's own leave does the same as
    // Escape would, and the engine reports it as usual. In the page's world, so that no page
    // script can replace the function.
    static constexpr char kLeave[] = "if (document.fullscreenElement) document.exitFullscreen();";
    webkit_web_view_evaluate_javascript(m_page->view.get(), kLeave, -1, kScriptWorld, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebView::SetPermissionHandler(PermissionHandler handler) {
    m_page->permissions = std::move(handler);
}

void WebView::Focus() {
    gtk_widget_grab_focus(GTK_WIDGET(m_page->view.get()));
}

void WebView::SetPageVisible(bool visible) {
    GtkWidget* widget = GTK_WIDGET(m_page->view.get());
    if (gtk_widget_get_visible(widget) == (visible ? TRUE : FALSE)) {
        return;
    }
    // Hiding the widget unmaps it, which the engine reads as the page going out of sight;
    // GTK takes the focus from a hidden widget, so it is given back.
    if (visible) {
        gtk_widget_show(widget);
        if (m_page->focusWhenShown) {
            gtk_widget_grab_focus(widget);
        }
    } else {
        m_page->focusWhenShown = gtk_widget_is_focus(widget) == TRUE;
        gtk_widget_hide(widget);
    }
}

void WebView::SetMuted(bool muted) {
    webkit_web_view_set_is_muted(m_page->view.get(), muted ? TRUE : FALSE);
}

bool WebView::IsMuted() const {
    return webkit_web_view_get_is_muted(m_page->view.get()) == TRUE;
}

}  // namespace platform
