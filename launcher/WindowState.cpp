#include "launcher/WindowState.h"

std::vector<CaptionButton> VisibleCaptionButtons(bool fullScreen, bool maximized) {
    std::vector<CaptionButton> visible;
    if (fullScreen) {
        return visible;
    }
    const CaptionButton hidden = maximized ? CaptionButton::Maximize : CaptionButton::Restore;
    for (const CaptionButton button : kCaptionButtons) {
        if (button != hidden) {
            visible.push_back(button);
        }
    }
    return visible;
}

WindowActions LauncherWindowState::Initialize() {
    m_bMinimizedByButton = false;
    m_bFullScreen = false;
    m_bMaximized = true;
    m_bVisible = true;
    WindowActions actions{WindowAction::Maximize};
    AppendFitToWorkArea(actions);
    actions.insert(actions.end(), {WindowAction::LayoutButtons, WindowAction::ShowButtons,
                                   WindowAction::HideMaximizeButton, WindowAction::Show});
    return actions;
}

WindowActions LauncherWindowState::Maximize() {
    m_bMinimizedByButton = false;
    m_bMaximized = true;
    WindowActions actions{WindowAction::Maximize, WindowAction::HideMaximizeButton,
                          WindowAction::ShowRestoreButton};
    AppendFitToWorkArea(actions);
    actions.push_back(WindowAction::LayoutButtons);
    return actions;
}

WindowActions LauncherWindowState::Restore() {
    m_bMinimizedByButton = false;
    m_bMaximized = false;
    WindowActions actions{WindowAction::Unmaximize, WindowAction::LayoutButtons};
    if (m_bHostAttached) {
        actions.push_back(WindowAction::SendFitBelowCaption);
    }
    // The restored window is 1000 pixels wide, so the fixed rectangle is its whole strip.
    actions.insert(actions.end(),
                   {WindowAction::ShowMaximizeButton, WindowAction::HideRestoreButton,
                    WindowAction::RedrawFixedCaption});
    return actions;
}

WindowActions LauncherWindowState::MinimizeByButton() {
    m_bMinimizedByButton = true;
    m_bIconifiedToHide = false;
    return {WindowAction::Iconify};
}

WindowActions LauncherWindowState::FullScreenButton() {
    m_bMinimizedByButton = false;
    return EnterFullScreen();
}

WindowActions LauncherWindowState::FullScreenHotkey(bool launcherInForeground) {
    if (!launcherInForeground) {
        return {};
    }
    return m_bFullScreen ? LeaveFullScreenByLauncher() : EnterFullScreen();
}

WindowActions LauncherWindowState::CloseRequest() {
    if (!m_bFullScreen) {
        return {};
    }
    WindowActions actions = LeaveFullScreenByLauncher();
    actions.push_back(WindowAction::RedrawCaption);
    return actions;
}

WindowActions LauncherWindowState::RestoredFromTaskbar() {
    m_bIconifiedToHide = false;
    // A maximised window that comes back from the taskbar is fitted to the work area again
    // once the window manager has settled it (a panel may have changed meanwhile), and the
    // game host is told its place anew. A full-screen window keeps the whole screen.
    if (!m_bMaximized || m_bFullScreen) {
        return {};
    }
    return {WindowAction::StartRefitTimer};
}

WindowActions LauncherWindowState::RefitTimer() {
    WindowActions actions;
    if (!m_bFullScreen) {
        AppendFitToWorkArea(actions);
    }
    return actions;
}

WindowActions LauncherWindowState::ScaleChanged() {
    if (m_bFullScreen) {
        WindowActions actions{WindowAction::Refullscreen};
        if (m_bHostAttached) {
            actions.push_back(WindowAction::SendFitWholeWindow);
        }
        return actions;
    }
    if (!m_bMaximized) {
        return {};  // the window manager takes a restored window's new size as it is
    }
    WindowActions actions{WindowAction::Remaximize};
    if (m_bHostAttached) {
        actions.push_back(WindowAction::SendFitBelowCaption);
    }
    actions.push_back(WindowAction::RedrawCaption);
    return actions;
}

WindowActions LauncherWindowState::ToggleVisibility() {
    return m_bVisible ? HideWindow() : SetVisible(true);
}

WindowActions LauncherWindowState::BossButton() {
    return HideWindow();
}

WindowActions LauncherWindowState::BossHotkey() {
    if (!m_bMinimizedByButton) {
        return ToggleVisibility();
    }
    // After the minimise button, the boss key is taken as asking for the window back, in its
    // layout and in front, rather than as asking to hide it. Full screen has no layout to
    // redo: maximising or restoring there would shrink the window under a set full-screen
    // flag, with no caption strip and no buttons.
    WindowActions actions = SetVisible(true);
    if (m_bFullScreen) {
        m_bMinimizedByButton = false;
    } else {
        const WindowActions layout = m_bMaximized ? Maximize() : Restore();
        actions.insert(actions.end(), layout.begin(), layout.end());
    }
    actions.push_back(WindowAction::Present);
    return actions;
}

WindowActions LauncherWindowState::TrayLeftClick() {
    m_bVisible = true;
    return {WindowAction::Show, WindowAction::Present};
}

WindowActions LauncherWindowState::AnotherStart() {
    // Present brings a minimised window back as well.
    return TrayLeftClick();
}

WindowActions LauncherWindowState::StripDoubleClick(bool platformMaximized) {
    return platformMaximized ? Restore() : Maximize();
}

WindowActions LauncherWindowState::FullScreenEndedOutside() {
    return m_bFullScreen ? LeaveFullScreenByLauncher() : WindowActions{};
}

WindowActions LauncherWindowState::PageFullScreen(bool enter) {
    if (enter == m_bPageFullScreen) {
        return {};
    }
    m_bPageFullScreen = enter;
    if (enter) {
        if (m_bFullScreen) {
            return {};
        }
        m_bFullScreenForPage = true;
        m_bMinimizedByButton = false;
        return EnterFullScreen();
    }
    if (!m_bFullScreenForPage) {
        return {};
    }
    m_bFullScreenForPage = false;
    if (m_bMaximized) {
        return LeaveFullScreen();
    }
    // Full screen keeps the layout flag it was entered from; the window manager's restore
    // after its full screen brings back the restored size and place.
    m_bFullScreen = false;
    WindowActions actions{WindowAction::Unfullscreen, WindowAction::ShowButtons};
    const WindowActions restore = Restore();
    actions.insert(actions.end(), restore.begin(), restore.end());
    return actions;
}

void LauncherWindowState::SetHostAttached(bool attached) {
    m_bHostAttached = attached;
    if (!attached) {
        m_bPageFullScreen = false;
        m_bFullScreenForPage = false;
    }
}

WindowActions LauncherWindowState::LeaveFullScreenByLauncher() {
    const bool pageWasFullScreen = m_bPageFullScreen;
    WindowActions actions;
    if (m_bFullScreenForPage) {
        actions = PageFullScreen(false);
    } else {
        m_bPageFullScreen = false;
        actions = LeaveFullScreen();
    }
    if (pageWasFullScreen) {
        actions.push_back(WindowAction::SendLeavePageFullScreen);
    }
    return actions;
}

WindowActions LauncherWindowState::EnterFullScreen() {
    m_bFullScreen = true;
    WindowActions actions{WindowAction::Fullscreen};
    if (m_bHostAttached) {
        actions.push_back(WindowAction::SendFitWholeWindow);
    }
    actions.insert(actions.end(), {WindowAction::HideButtons, WindowAction::RedrawWindow});
    return actions;
}

WindowActions LauncherWindowState::LeaveFullScreen() {
    // Whatever layout full screen was entered from, it ends in the maximised one.
    m_bFullScreen = false;
    m_bMaximized = true;
    WindowActions actions{WindowAction::Unfullscreen, WindowAction::Maximize};
    AppendFitToWorkArea(actions);
    actions.insert(actions.end(), {WindowAction::LayoutButtons, WindowAction::ShowButtons,
                                   WindowAction::HideMaximizeButton});
    return actions;
}

void LauncherWindowState::AppendFitToWorkArea(WindowActions& actions) const {
    actions.push_back(WindowAction::FitToWorkArea);
    if (m_bHostAttached) {
        actions.push_back(WindowAction::SendFitBelowCaption);
    }
    actions.push_back(WindowAction::RedrawCaption);
}

WindowActions LauncherWindowState::SetVisible(bool visible) {
    m_bVisible = visible;
    return {visible ? WindowAction::Show : WindowAction::Hide};
}

WindowActions LauncherWindowState::HideWindow() {
    if (m_bTrayShown) {
        return SetVisible(false);
    }
    WindowActions actions = MinimizeByButton();
    m_bIconifiedToHide = true;
    return actions;
}

GameWndVisibility LauncherWindowState::GameVisibility(bool iconified) const {
    if (!m_bVisible || (iconified && m_bIconifiedToHide)) {
        return GameWndVisibility::HiddenByBoss;
    }
    return iconified ? GameWndVisibility::Minimized : GameWndVisibility::Shown;
}
