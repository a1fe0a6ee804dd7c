#include "gamehost/GameWndDlg.h"

#include <chrono>
#include <optional>
#include <utility>

#include "gamehost/GameHostMessages.h"
#include "gamehost/MyHtmlView.h"
#include "gamehost/PageVisibility.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessageCodec.h"
#include "platform/desktop/CookieJar.h"
#include "platform/desktop/Embedding.h"
#include "platform/desktop/WebView.h"
#include "platform/desktop/WindowMessages.h"
#include "platform/desktop/WindowWatch.h"

namespace {

constexpr auto kAttachTimeout = std::chrono::milliseconds(5000);
constexpr auto kWatchInterval = std::chrono::milliseconds(1000);
// After the launcher's window has gone, the process ends this long after its close was posted,
// however far the close got: a main thread that hangs cannot keep the host alive.
constexpr auto kForcedEnd = std::chrono::milliseconds(1000);

}  // namespace

CGameWndDlg::CGameWndDlg(platform::XWindowId frameWnd, std::string gameUrl,
                         std::vector<platform::WebCookie> signInCookies)
    : m_hFrameWnd(frameWnd),
      m_strGameUrl(std::move(gameUrl)),
      m_signInCookies(std::move(signInCookies)) {}

// The members go in the reverse of their order: the watch and the message receiver before the
// page and the window.
CGameWndDlg::~CGameWndDlg() = default;

int CGameWndDlg::DoModal() {
    OnInitDialog();
    m_loop.reset(g_main_loop_new(nullptr, FALSE));
    g_main_loop_run(m_loop.get());
    return 0;
}

void CGameWndDlg::OnInitDialog() {
    if (m_hFrameWnd) {
        m_plug = std::make_unique<platform::EmbedPlug>(m_hFrameWnd);
        GtkWidget* window = m_plug->Widget();
        m_pHtmlView = std::make_unique<CMyHtmlView>(m_strGameUrl);
        m_pHtmlView->SetRefreshHandler([this] { Reload(); });
        // The plug cannot cover the monitor: the launcher's window does, and the page's
        // element fills this window, which the launcher's fit makes the whole of its own.
        m_pHtmlView->SetFullScreenHandler([frame = m_hFrameWnd](bool enter) {
            platform::DebugOutput(std::string("game page full screen: ") + (enter ? "1" : "0"));
            platform::PostWindowMessage(frame, {kWmGameWndPageFullScreen, enter ? 1 : 0, 0});
        });
        gtk_container_add(GTK_CONTAINER(window), m_pHtmlView->Widget());
        LoadGamePage();
        gtk_widget_show_all(window);
        // The screen's scale comes with its monitors: GDK tells of a new one this way, and
        // the plug's own notice waits for a change of its size, which the launcher makes.
        m_screenChanged = platform::SignalConnection::Connect<void(GdkScreen*)>(
            gtk_widget_get_screen(window), "monitors-changed", [this](GdkScreen*) {
                platform::DebugOutput("game host screen changed");
                platform::PostWindowMessage(m_hFrameWnd, {kWmGameWndRescaled, 0, 0});
            });
        // Keys typed into the game reach the page.
        m_pHtmlView->Focus();

        m_messages = std::make_unique<platform::WindowMessageReceiver>(window);
        m_messages->SetHandler([this](const platform::WindowMessage& message) {
            return OnMessage(message.message, message.wParam);
        });
        platform::SendWindowMessage(
            m_hFrameWnd, {kWmGameWndAttach, static_cast<std::int32_t>(m_plug->Id().Value()), 0},
            kAttachTimeout);
    }
    m_watch = std::make_unique<platform::WindowWatch>(
        m_hFrameWnd,
        [this] {
            platform::DebugOutput("the launcher's window is gone; the game host ends");
            OnClose();
        },
        kWatchInterval, kForcedEnd);
}

void CGameWndDlg::LoadGamePage() {
    if (m_signInCookies.empty()) {
        m_pHtmlView->Navigate(m_strGameUrl);
        return;
    }
    // The page's very first request must carry the sign-in.
    m_signInAdd =
        platform::AddCookies(std::exchange(m_signInCookies, {}), [this](std::size_t added) {
            platform::DebugOutput("sign-in cookies set: " + std::to_string(added));
            m_signInAdd.reset();
            if (m_pHtmlView) {
                m_pHtmlView->Navigate(m_strGameUrl);
            }
        });
}

std::int32_t CGameWndDlg::OnMessage(std::uint32_t message, std::int32_t wParam) {
    switch (message) {
        case kWmGameWndFit:
            // The window always has the launcher's holding area's size; the launcher places that
            // area (below the strip, or the whole window when wParam is 1).
            platform::DebugOutput("game host fit: " + std::to_string(wParam));
            if (m_plug && !gtk_widget_get_visible(m_plug->Widget())) {
                gtk_widget_show(m_plug->Widget());
            }
            return 0;
        case kWmGameWndVisibility:
            platform::DebugOutput("game host visibility: " + std::to_string(wParam));
            SetPageVisibility(wParam);
            return 0;
        case kWmGameWndReload:
            Reload();
            return 0;
        case kWmGameWndLeavePageFullScreen:
            if (m_pHtmlView) {
                m_pHtmlView->LeaveFullScreen();
            }
            return 0;
        case kWmGameWndClearCache:
            ClearCache();
            return 0;
        case kWmClose:
            OnClose();
            return 0;
        default:
            return 0;
    }
}

void CGameWndDlg::SetPageVisibility(std::int32_t visibility) {
    const std::optional<PageVisibility> page = PageVisibilityFor(visibility);
    if (page && m_pHtmlView) {
        m_pHtmlView->SetVisibility(*page);
    }
}

void CGameWndDlg::ClearCache() {
    platform::ClearCachedWebData([frame = m_hFrameWnd](const platform::CachedWebData& before,
                                                       bool cleared) {
        // The first line counts the sites with cached data, the second their size in bytes.
        platform::DebugOutput(
            before.sites > 0 ? "*******第一次查找缓存:缓存大小为:" + std::to_string(before.sites) +
                                   "。************\r\n"
                             : std::string("*******第一次查找缓存:未找到缓存。************\r\n"));
        platform::DebugOutput(
            before.sites > 0 ? "*******第二次查找缓存:缓存大小为:" + std::to_string(before.bytes) +
                                   "。************\r\n"
                             : std::string("*******第二次查找缓存:未找到缓存。************\r\n"));
        platform::PostWindowMessage(frame, {kWmGameWndCacheCleared, cleared ? 1 : 0, 0});
    });
}

void CGameWndDlg::Reload() {
    // Before the sign-in is in the engine, the first load is still to come.
    if (m_pHtmlView && !m_signInAdd) {
        platform::DebugOutput("game page reloaded");
        m_pHtmlView->Navigate(m_strGameUrl);
    }
}

void CGameWndDlg::OnClose() {
    platform::DebugOutput("game host closing");
    m_pHtmlView.reset();
    if (m_loop) {
        g_main_loop_quit(m_loop.get());
    }
}
