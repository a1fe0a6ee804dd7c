#include "gamehost/MyHtmlView.h"

#include "platform/DebugOutput.h"
#include "platform/DefaultBrowser.h"
#include "platform/PagePermissions.h"
#include "platform/WebViewOptions.h"
#include "platform/desktop/WebView.h"

namespace {

// The game page's engine, set apart from the login popup's so that either can change alone.
// The player started the game: its music and sound start with it, as an installed game's do,
// rather than wait for a click a browser tab would ask for.
platform::WebViewOptions GamePageOptions() {
    return {.javaScript = true,
            .developerExtras = false,
            .userAgentAddition = {},
            .soundWithoutGesture = true};
}

}  // namespace

CMyHtmlView::CMyHtmlView(const std::string& gameUrl) {
    // Before the view: the engine's web process learns the allowed site when it starts.
    platform::AllowNotificationsFrom(gameUrl);
    m_view = std::make_unique<platform::WebView>(GamePageOptions());
    m_view->SetPermissionHandler(
        [gameUrl](platform::PagePermission permission, const std::string& requester) {
            return platform::IsPagePermissionAllowed(permission, requester, gameUrl);
        });
    m_view->SetContextMenuBlocked(true);
    m_view->SetLinkClickedHandler(
        [](const std::string& url) { platform::DebugOutput("单击事件:" + url + "\r\n"); });
    m_view->SetNewWindowHandler([](const std::string& url) {
        platform::DebugOutput("new window opened in the default browser: " + url);
        platform::OpenInDefaultBrowser(url);
    });
    m_view->SetKeyPressFilter([this](const GdkEventKey& event) {
        if (event.keyval != GDK_KEY_F5) {
            return false;
        }
        if (m_onRefresh) {
            m_onRefresh();
        }
        return true;
    });
}

CMyHtmlView::~CMyHtmlView() = default;

GtkWidget* CMyHtmlView::Widget() const {
    return m_view->Widget();
}

bool CMyHtmlView::Navigate(const std::string& url) {
    return m_view->LoadUri(url);
}

void CMyHtmlView::SetFullScreenHandler(std::function<void(bool enter)> handler) {
    m_view->SetFullScreenHandler(std::move(handler));
}

void CMyHtmlView::LeaveFullScreen() {
    m_view->LeaveFullScreen();
}

void CMyHtmlView::Focus() {
    m_view->Focus();
}

void CMyHtmlView::SetVisibility(const PageVisibility& visibility) {
    m_view->SetPageVisible(visibility.visible);
    m_view->SetMuted(visibility.muted);
    platform::DebugOutput(std::string("game page ") + (visibility.visible ? "shown" : "hidden") +
                          ", muted: " + (m_view->IsMuted() ? "1" : "0"));
}
