#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamehost/GameHostMessages.h"
#include "launcher/HostRestarts.h"
#include "platform/CookieRecords.h"
#include "platform/MainLoop.h"
#include "platform/XWindowId.h"

namespace platform {
class EmbedSocket;
class WindowMessageReceiver;
}  // namespace platform

// The game host: a second process of the program that shows the game page and puts its window
// into this link's socket. The link starts it, watches it, starts it again when it ends on its
// own (a few times a minute at most), and carries the launcher's messages to it: fit, reload,
// clear the caches, the window's visibility, leave the page's full screen, close; and the page's
// full screen back. It sizes the host's window anew when the host's screen changes.
class GameHostLink {
public:
    // What the link tells its owner.
    struct Handlers {
        // The host's window arrived in the socket (true) or went (false).
        std::function<void(bool attached)> attachedChanged;
        // Asked when the host's window is first placed: whether it covers the whole window
        // (full screen) rather than the part below the caption strip.
        std::function<bool()> fillsWholeWindow;
        // The host has cleared its engine's caches, as asked by ClearCaches.
        std::function<void()> cachesCleared;
        // The game page entered (true) or left (false) its own full screen.
        std::function<void(bool enter)> pageFullScreen;
    };

    // program: the executable to start in game-host mode; gameUrl: the page it shows.
    GameHostLink(std::string program, std::string gameUrl, Handlers handlers);
    GameHostLink(const GameHostLink&) = delete;
    GameHostLink& operator=(const GameHostLink&) = delete;
    ~GameHostLink();

    // The socket the host's window goes into, to be placed in the launcher window below the
    // strip.
    GtkWidget* SocketWidget() const;
    // Whether the keyboard focus is in the socket, i.e. keys go to the game page.
    bool SocketHasFocus() const;

    // The login's cookies that the host must hold before it asks for the game page (see
    // CookiesForGameHost); every host started from now on gets them over an inherited pipe.
    void SetSignInCookies(const std::vector<platform::WebCookie>& cookies);

    // Starts the host; the socket must be in the launcher window, which must be made. The host
    // announces its window when its page is up.
    void Start();
    // Tells the host to close and waits until it has handled that (a few seconds at most); a
    // host that ends now is not started again.
    void Close();

    // Places the host's window below the strip, or over the whole window.
    void Fit(bool wholeWindow);
    // Reloads the game page.
    void Reload();
    // Asks the host to clear its engine's caches; the answer arrives as cachesCleared. False
    // when there is no host window to ask.
    bool ClearCaches();
    // Takes the game page out of its own full screen; its leave comes back as pageFullScreen.
    void LeavePageFullScreen();
    // The launcher window's visibility now. The host is told when it differs from what it was
    // last told, and a host that attaches is told at once.
    void SetVisibility(GameWndVisibility visibility);

private:
    void Launch();
    void OnStarted(int pid);
    void OnEnded();
    // The host's window is gone: nothing more is sent to it.
    void ForgetWindow();
    std::int32_t OnMessage(std::uint32_t message, std::int32_t wParam);
    void PostVisibility();

    std::string m_program;
    std::string m_gameUrl;
    std::string m_signInRecords;  // secret: never logged
    std::size_t m_signInCount = 0;
    Handlers m_handlers;
    std::unique_ptr<platform::EmbedSocket> m_socket;
    std::unique_ptr<platform::WindowMessageReceiver> m_messages;
    platform::XWindowId m_hGameWnd;  // the host's window, once it has announced itself
    GameWndVisibility m_visibility = GameWndVisibility::Shown;
    std::optional<GameWndVisibility> m_toldVisibility;  // what the attached host was told
    int m_hostPid = 0;
    bool m_closing = false;  // the host was told to close; its end is no accident
    HostRestarts m_restarts;
    platform::SourceId m_hostWatch;
    platform::SourceId m_fitAfterAttach;
    platform::Workers m_workers;  // last: a late worker finds the link gone before its parts
};
