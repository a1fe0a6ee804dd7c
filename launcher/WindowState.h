#pragma once

#include <vector>

#include "gamehost/GameHostMessages.h"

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
    // The window manager's maximise (the window then fills the work area of its monitor,
    // beside any panel), and its restore to the size and place the window had before.
    Maximize,
    Unmaximize,
    Iconify,
    // The window manager's full screen on the window's monitor, with the caption strip hidden;
    // and back, with the strip shown again.
    Fullscreen,
    Unfullscreen,
    // Fill the work area: done as a maximise, which the window manager keeps on the work area.
    FitToWorkArea,
    // Place the nine buttons against the current width. Nothing to do here: they sit in the
    // strip's right end, which follows the width by itself; visibility stays as it is.
    LayoutButtons,
    // All nine buttons, then single ones of the pair that shares a place: 1008 (maximise) and
    // 1002 (restore).
    ShowButtons,
    HideButtons,
    ShowMaximizeButton,
    HideMaximizeButton,
    ShowRestoreButton,
    HideRestoreButton,
    // The fit message to the game host: its window below the strip (wParam 0) or over the
    // whole window (wParam 1).
    SendFitBelowCaption,
    SendFitWholeWindow,
    // Repaint the strip across the window's width; the strip's first 1000 pixels (the width
    // of the restored window); the whole window.
    RedrawCaption,
    RedrawFixedCaption,
    RedrawWindow,
    // The window manager's maximise, or its full screen, taken again: left and entered at
    // once, so that the window is sized anew in the window pixels of the current scale.
    Remaximize,
    Refullscreen,
    // One shot, 10 ms; its expiry is reported as RefitTimer().
    StartRefitTimer,
    Show,
    Hide,
    // Raise the window and give it the focus (as far as the window manager allows).
    Present,
    // Tell the game host to take the page out of its own full screen (posted).
    SendLeavePageFullScreen,
};

using WindowActions = std::vector<WindowAction>;

// The launcher window's flags and what each command does to them and to the window. The
// window reports every command here and carries out the returned actions one by one; it
// never changes the flags itself. Fit messages are only part of the result while the game
// host is attached.
class LauncherWindowState {
public:
    // End of initialisation: maximised (the work area of its monitor), and shown.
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
    // The desktop's scale changed. GTK keeps a maximised or full-screen window's size in window
    // pixels, where the window manager keeps its size on the screen: the window manager's
    // state is taken again, which fits the window to the work area or monitor in the new
    // window pixels, and the host's window is placed again.
    WindowActions ScaleChanged();
    // Hiding (the tray menu's 隐藏/显示, button 1005, the boss key) minimises instead while no
    // tray shows the icon: a hidden window could then only come back through the boss key,
    // which cannot reach it where global keys do not (Wayland). The boss key then brings the
    // window back as after the minimise button.
    WindowActions ToggleVisibility();  // the tray menu's 隐藏/显示
    WindowActions BossButton();        // button 1005: only hides
    WindowActions BossHotkey();
    WindowActions TrayLeftClick();
    // Another start of the program for the same user data folder: the window shown, brought
    // back from the taskbar and in front.
    WindowActions AnotherStart();
    // platformMaximized is the window's own maximised state, which decides the direction.
    WindowActions StripDoubleClick(bool platformMaximized);
    // The window manager took the window out of full screen (a restore from outside): the
    // flags and the page follow, as after the full-screen key.
    WindowActions FullScreenEndedOutside();
    // The game page entered (an element's requestFullscreen) or left (Escape, its own
    // exitFullscreen, or at the launcher's request) its full screen. The launcher's full
    // screen follows the page's, and the page's leave returns to the layout its enter found:
    // maximised, restored, or the launcher's own full screen, which the page's leave keeps.
    WindowActions PageFullScreen(bool enter);

    // A host that goes takes its page's full screen with it; the launcher's stays.
    void SetHostAttached(bool attached);
    // Whether a tray shows the icon (true until told otherwise).
    void SetTrayShown(bool shown) { m_bTrayShown = shown; }

    bool FullScreen() const { return m_bFullScreen; }
    bool Maximized() const { return m_bMaximized; }
    bool MinimizedByButton() const { return m_bMinimizedByButton; }
    bool Visible() const { return m_bVisible; }
    bool HostAttached() const { return m_bHostAttached; }
    bool PageFullScreen() const { return m_bPageFullScreen; }
    // What the game host is told of the window, given whether the window manager has it
    // minimised now (its own state: a minimise may come from outside, and a command's comes
    // late). A minimise that stands in for hiding counts as hidden by the boss.
    GameWndVisibility GameVisibility(bool iconified) const;

private:
    WindowActions EnterFullScreen();
    WindowActions LeaveFullScreen();
    // The launcher leaves full screen by its own means (its key, a close request): into the
    // layout the page's enter found when the page brought it, and the page is told to leave.
    WindowActions LeaveFullScreenByLauncher();
    void AppendFitToWorkArea(WindowActions& actions) const;
    WindowActions SetVisible(bool visible);
    WindowActions HideWindow();

    bool m_bFullScreen = false;
    bool m_bMaximized = false;
    bool m_bMinimizedByButton = false;
    bool m_bVisible = false;
    bool m_bHostAttached = false;
    bool m_bTrayShown = true;
    bool m_bPageFullScreen = false;
    // The launcher's full screen was entered for the page's, so it ends with the page's.
    bool m_bFullScreenForPage = false;
    // The last minimise asked for was a hiding without a tray; until the window comes back.
    bool m_bIconifiedToHide = false;
};
