#pragma once

#include <vector>

// The launcher window's caption buttons, by control id.
enum class CaptionButton {
    Close = 1001,
    Restore = 1002,
    Minimize = 1003,
    FullScreen = 1004,
    BossKey = 1005,
    Server = 1007,
    Maximize = 1008,
    Refresh = 1021,
    ClearCache = 1030,
};

inline constexpr CaptionButton kCaptionButtons[] = {
    CaptionButton::Close,      CaptionButton::Restore, CaptionButton::Minimize,
    CaptionButton::FullScreen, CaptionButton::BossKey, CaptionButton::Server,
    CaptionButton::Maximize,   CaptionButton::Refresh, CaptionButton::ClearCache,
};

// The buttons shown in a state: none in full screen; otherwise all but one of the pair that
// shares a place, restore while maximised and maximise while restored. Minimising changes
// nothing.
std::vector<CaptionButton> VisibleCaptionButtons(bool fullScreen, bool maximized);

// One step the window carries out, in the order given.
enum class WindowAction {
    // The platform's maximise, and its restore back to the 1000 x 700 centred placement.
    Maximize,
    Unmaximize,
    Iconify,
    // The whole primary screen at (0, 0), with no caption strip.
    Fullscreen,
    Unfullscreen,
    // Move and size the window to the work area.
    FitToWorkArea,
    // Place the nine buttons against the current width; visibility stays as it is.
    LayoutButtons,
    // All nine buttons, then single ones of the pair 1008 (maximise) and 1002 (restore).
    ShowButtons,
    HideButtons,
    ShowMaximizeButton,
    HideMaximizeButton,
    ShowRestoreButton,
    HideRestoreButton,
    // The fit message to the game host, wParam 0 and 1.
    SendFitBelowCaption,
    SendFitWholeWindow,
    // The top 30 pixels of the client area; the fixed rectangle (0, 0) to (1000, 30); the
    // whole window at once. The first two with background erase.
    RedrawCaption,
    RedrawFixedCaption,
    RedrawWindow,
    // One shot, 10 ms; its expiry is reported as RefitTimer().
    StartRefitTimer,
    Show,
    Hide,
    // Bring the window to the foreground.
    Present,
};

using WindowActions = std::vector<WindowAction>;

// The launcher window's flags and what each command does to them and to the window. The
// window reports every command here and carries out the returned actions one by one; it
// never changes the flags itself. Fit messages are only part of the result while the game
// host is attached.
class LauncherWindowState {
public:
    // End of initialisation: maximised to the work area, and shown.
    WindowActions Initialize();

    WindowActions Maximize();          // button 1008
    WindowActions Restore();           // button 1002
    WindowActions MinimizeByButton();  // button 1003
    WindowActions FullScreenButton();  // button 1004
    // Enters or leaves full screen, and only while the launcher or the popup it last
    // activated is the foreground window.
    WindowActions FullScreenHotkey(bool launcherInForeground);
    // The platform's close request, after the exit question: leaves full screen if it is on,
    // and otherwise does nothing; the window never closes this way.
    WindowActions CloseRequest();
    // The window came back from the taskbar (or another outside restore).
    WindowActions RestoredFromTaskbar();
    WindowActions RefitTimer();
    WindowActions ToggleVisibility();  // tray menu 32775
    WindowActions BossButton();        // button 1005: only hides
    WindowActions BossHotkey();
    WindowActions TrayLeftClick();
    // platformMaximized is the window's own maximised state, which decides the direction.
    WindowActions StripDoubleClick(bool platformMaximized);

    void SetHostAttached(bool attached) { m_bHostAttached = attached; }

    bool FullScreen() const { return m_bFullScreen; }
    bool Maximized() const { return m_bMaximized; }
    bool MinimizedByButton() const { return m_bMinimizedByButton; }
    bool Visible() const { return m_bVisible; }
    bool HostAttached() const { return m_bHostAttached; }

private:
    WindowActions EnterFullScreen();
    WindowActions LeaveFullScreen();
    void AppendFitToWorkArea(WindowActions& actions) const;
    WindowActions SetVisible(bool visible);

    bool m_bFullScreen = false;
    bool m_bMaximized = false;
    bool m_bMinimizedByButton = false;
    bool m_bVisible = false;
    bool m_bHostAttached = false;
};
