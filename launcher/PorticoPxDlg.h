#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/AppPaths.h"
#include "launcher/WindowState.h"
#include "platform/MainLoop.h"
#include "ui/SkinWindow.h"

namespace platform {
class CookieRequest;
class DesktopHotkey;
class TrayIcon;
class WindowHotkey;
}  // namespace platform

class CacheCleaning;
class CaptionStrip;
class CPorticoLogin;
class GameHostLink;

// The launcher's main window: caption-less, a caption strip across the top, and below it the
// game host's window, which belongs to a second process of the program. It runs the login
// first and ends when the player exits or chooses another server. It holds the window's state
// table and wires its parts (the strip, the game host, cache cleaning, the tray icon and the
// global keys) to it.
class CPortico_PxDlg : public CSkinWindow {
public:
    static constexpr int kRestoredWidth = 1000;
    static constexpr int kRestoredHeight = 700;

    explicit CPortico_PxDlg(const AppPaths& paths);
    ~CPortico_PxDlg() override;

    // Runs the login, then the window. Returns the process's exit code.
    int DoModal();

    // Another start of the program asks this launcher to show itself: the login while it
    // runs, the launcher window shown and in front after it.
    void ShowForAnotherStart();
    // Called once when this launcher has begun to end (the player exits or chooses another
    // server, an update hands off), before it starts any launcher that follows it.
    void SetEndingHandler(std::function<void()> onEnding) { m_onEnding = std::move(onEnding); }

    void PaintBackground(cairo_t* cr) override;

protected:
    bool OnKeyPress(const GdkEventKey& event) override;
    void OnCloseRequest() override;
    void OnWindowState(const GdkEventWindowState& event) override;
    bool OnButtonPress(const GdkEventButton& event) override;
    void OnDragMotion(const GdkEventMotion& event) override;
    void OnScaleChanged() override;

private:
    // False when the player quit at the login: the window is then never shown.
    bool OnInitDialog();
    // Shows the login; the game address once the player has signed in.
    bool RunLogin();
    void CreateParts();
    void SetWindowIcon();
    void AddTrayIcon();
    // Tells the state table whether a tray shows the icon, before a command that hides.
    void NoteTray();
    void RegisterHotkeys();
    // Hands the login's session cookies to the game host and starts it; the login's engine
    // goes once they have been read.
    void StartHostWithSignIn();
    void Apply(const WindowActions& actions);
    void ApplyToWindow(WindowAction action);
    // Tells the game host whether the window shows, after anything that may have changed it.
    void ReportVisibility();

    // Commands.
    void Exit();
    void ChooseAnotherServer();
    void StartCacheCleaning();
    // Tells the ending handler, once; a request to show comes too late after it.
    void BeginEnding();

    const AppPaths& m_paths;
    std::function<void()> m_onEnding;
    bool m_ending = false;
    CPorticoLogin* m_splash = nullptr;  // while the login runs
    std::string m_strGameUrl;
    LauncherWindowState m_state;
    bool m_platformMaximized = false;
    bool m_iconified = false;
    // The full screen is being left and entered again for a new scale, until it shows again.
    bool m_refullscreening = false;

    std::unique_ptr<CaptionStrip> m_strip;
    std::unique_ptr<GameHostLink> m_host;
    std::unique_ptr<CacheCleaning> m_cleaning;
    std::unique_ptr<platform::TrayIcon> m_trayIcon;
    std::unique_ptr<platform::DesktopHotkey> m_bossKey;
    std::unique_ptr<platform::WindowHotkey> m_fullScreenKey;
    platform::SourceId m_refitTimer;
    std::unique_ptr<platform::CookieRequest> m_signInRead;
};
