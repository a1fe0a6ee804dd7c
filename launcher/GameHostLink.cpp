/*
 * Runs the game host as a child process and exchanges window messages with it through the embed
 * socket. Start realizes the socket, hooks the message receiver and the plug-removed handler, then
 * Launch spawns the host from a worker with the socket's id and the game URL on its command line.
 * OnStarted sets a child watch; OnEnded forgets the host's window and, unless Close set m_closing,
 * launches again within HostRestarts' limit. The host's window id arrives only with the attach
 * message, and until then every outgoing message is skipped.
 */
#include "launcher/GameHostLink.h"

#include <chrono>

#include "app/StartupMode.h"
#include "gamehost/GameHostMessages.h"
#include "gamehost/GameHostSignIn.h"
#include "platform/DebugOutput.h"
#include "platform/InheritedInput.h"
#include "platform/Process.h"
#include "platform/WindowMessageCodec.h"
#include "platform/desktop/Embedding.h"
#include "platform/desktop/WindowMessages.h"

namespace {

// Bounds how long Close and Fit block the calling thread in SendWindowMessage waiting for the
// host's reply; posted messages do not wait.
constexpr auto kHostReplyTimeout = std::chrono::milliseconds(2000);
// After the host has handled the close message it still has to end its process.
constexpr gulong kHostEndingMicroseconds = 50 * 1000;

}  // namespace

GameHostLink::GameHostLink(std::string program, std::string gameUrl, Handlers handlers)
    : m_program(std::move(program)),
      m_gameUrl(std::move(gameUrl)),
      m_handlers(std::move(handlers)),
      m_socket(std::make_unique<platform::EmbedSocket>()) {}

GameHostLink::~GameHostLink() = default;

GtkWidget* GameHostLink::SocketWidget() const {
    return m_socket->Widget();
}

bool GameHostLink::SocketHasFocus() const {
    return gtk_widget_has_focus(m_socket->Widget());
}

// The size limit is tested on the serialized records, not on the cookie count. An over-large set
// is dropped whole, and the zero count then makes Launch use the plain spawn.
void GameHostLink::SetSignInCookies(const std::vector<platform::WebCookie>& cookies) {
    m_signInRecords = platform::SerializeCookies(cookies);
    m_signInCount = cookies.size();
    if (m_signInRecords.size() > platform::kMaxInheritedInput) {
        platform::DebugOutput("the sign-in cookies are too large to hand to the game host");
        m_signInRecords.clear();
        m_signInCount = 0;
    }
}

void GameHostLink::Start() {
    // Realized first: the receiver is made on this widget, and Launch reads the socket's id.
    gtk_widget_realize(m_socket->Widget());
    m_messages = std::make_unique<platform::WindowMessageReceiver>(m_socket->Widget());
    m_messages->SetHandler([this](const platform::WindowMessage& message) {
        return OnMessage(message.message, message.wParam);
    });
    m_socket->SetPlugRemovedHandler([this] {
        platform::DebugOutput("game host window removed");
        ForgetWindow();
    });
    Launch();
}

void GameHostLink::Launch() {
    // The socket's id is narrowed to 32 bits for the command line.
    const std::string line =
        FormatGameHostLine(m_program, static_cast<std::int32_t>(m_socket->Id().Value()), m_gameUrl);
    // Cleared so that an end of this new host counts as accidental again.
    m_closing = false;
    if (m_signInCount > 0) {
        platform::DebugOutput("sign-in cookies for the game host: " +
                              std::to_string(m_signInCount));
    }
    // Started from a worker, so the window goes on at once whatever starting a process costs.
    m_workers.Start(
        [program = m_program, line, cookies = m_signInRecords, count = m_signInCount] {
            // The lambda holds copies of the program, line, records and count, so it reads none of
            // the link's members. A nonzero count hands the records to the child under
            // kSignInCookiesVariable.
            return count > 0 ? platform::SpawnProcessWithInput(program, line,
                                                               kSignInCookiesVariable, cookies)
                             : platform::SpawnProcess(program, line);
        },
        [this](const auto& pid) { OnStarted(pid ? static_cast<int>(*pid) : 0); });
}

void GameHostLink::OnStarted(int pid) {
    // An empty spawn result arrives here as 0. No child watch is set then, so OnEnded never runs
    // and no restart is tried.
    if (pid <= 0) {
        platform::DebugOutput("the game host could not be started");
        return;
    }
    m_hostPid = pid;
    platform::DebugOutput("game host started: " + std::to_string(pid));
    m_hostWatch = platform::SourceId::ChildWatch(pid, [this](int) { OnEnded(); });
}

void GameHostLink::OnEnded() {
    platform::DebugOutput("game host ended: " + std::to_string(m_hostPid));
    m_hostPid = 0;
    ForgetWindow();
    // Close set this flag, so an end that follows a close is not restarted.
    if (m_closing) {
        return;
    }
    // A host that died on its own would leave an empty window for good: start another.
    if (m_restarts.Allow(HostRestarts::Clock::now())) {
        platform::DebugOutput("starting the game host again");
        Launch();
    } else {
        platform::DebugOutput("the game host keeps ending; not started again this minute");
    }
}

void GameHostLink::ForgetWindow() {
    // Resetting what was told makes the next attached host get its visibility afresh.
    m_hGameWnd = {};
    m_toldVisibility.reset();
    if (m_handlers.attachedChanged) {
        m_handlers.attachedChanged(false);
    }
}

void GameHostLink::Close() {
    m_closing = true;
    if (m_hGameWnd) {
        // The reply is not checked: the pause follows even when the send times out. m_hGameWnd
        // stays set until the child watch or plug removal clears it.
        platform::SendWindowMessage(m_hGameWnd, {kWmClose, 0, 0}, kHostReplyTimeout);
        // The host has put its page away and is ending. The pause lets its process go before
        // this launcher ends or a new one starts, so that two game pages never run at once.
        g_usleep(kHostEndingMicroseconds);
    }
}

void GameHostLink::Fit(bool wholeWindow) {
    if (m_hGameWnd) {
        // wParam 1 covers the whole window; 0 places the page below the strip.
        platform::SendWindowMessage(m_hGameWnd, {kWmGameWndFit, wholeWindow ? 1 : 0, 0},
                                    kHostReplyTimeout);
    }
}

void GameHostLink::Reload() {
    if (m_hGameWnd) {
        platform::PostWindowMessage(m_hGameWnd, {kWmGameWndReload, 0, 0});
    }
}

bool GameHostLink::ClearCaches() {
    // False when there is no window or posting fails; cachesCleared comes later, only when the
    // host answers.
    return m_hGameWnd && platform::PostWindowMessage(m_hGameWnd, {kWmGameWndClearCache, 0, 0});
}

void GameHostLink::LeavePageFullScreen() {
    if (m_hGameWnd) {
        platform::PostWindowMessage(m_hGameWnd, {kWmGameWndLeavePageFullScreen, 0, 0});
    }
}

void GameHostLink::SetVisibility(GameWndVisibility visibility) {
    // The latest value is always kept, so the post made after an attach carries it. Example: told
    // Shown, then SetVisibility(Hidden) posts, and a second Hidden posts nothing.
    m_visibility = visibility;
    if (m_toldVisibility != visibility) {
        PostVisibility();
    }
}

void GameHostLink::PostVisibility() {
    if (m_hGameWnd &&
        platform::PostWindowMessage(
            m_hGameWnd, {kWmGameWndVisibility, static_cast<std::int32_t>(m_visibility), 0})) {
        // Recorded only when the post succeeded, so a failed post is tried again on the next call,
        // even with the same value.
        m_toldVisibility = m_visibility;
    }
}

// Every message is answered with 0; unknown messages are ignored.
std::int32_t GameHostLink::OnMessage(std::uint32_t message, std::int32_t wParam) {
    if (message == kWmGameWndPageFullScreen) {
        if (m_handlers.pageFullScreen) {
            m_handlers.pageFullScreen(wParam != 0);
        }
        return 0;
    }
    if (message == kWmGameWndRescaled) {
        m_socket->SizePlugAnew();
        return 0;
    }
    if (message == kWmGameWndCacheCleared) {
        if (m_handlers.cachesCleared) {
            m_handlers.cachesCleared();
        }
        return 0;
    }
    if (message == kWmGameWndAttach) {
        // wParam carries the host's window id, reinterpreted as unsigned 32 bits.
        m_hGameWnd = platform::XWindowId(static_cast<std::uint32_t>(wParam));
        m_toldVisibility.reset();
        if (m_handlers.attachedChanged) {
            m_handlers.attachedChanged(true);
        }
        platform::DebugOutput("game host attached: " + m_hGameWnd.ToString());
        // Placed, and told whether the window shows (a host started again while it is hidden
        // draws nothing), once this answer has reached the host, which waits for it.
        m_fitAfterAttach = platform::SourceId::Timeout(0, [this] {
            Fit(m_handlers.fillsWholeWindow && m_handlers.fillsWholeWindow());
            PostVisibility();
            return false;
        });
    }
    return 0;
}
