/*
 * Drives LauncherWindowState through scripted events and checks the ordered WindowAction list that
 * each event returns and the flags it leaves behind. TestWindow replays Initialize and a setup
 * sequence, routes each Event to one state method, and applies only the caption-button actions to
 * a set of shown buttons. After each event that set is compared with VisibleCaptionButtons for the
 * new flags, so an action list that leaves the buttons out of step with the state fails even when
 * the flags are right. Starting states are event sequences from initialisation, so every test also
 * relies on those earlier transitions.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <set>
#include <vector>

#include "launcher/WindowState.h"

namespace {

using A = WindowAction;

// Everything the window can report. Escape is deliberately absent: the window never passes
// it on, so it can neither leave full screen nor close anything.
enum class Event {
    MaximizeButton,
    RestoreButton,
    MinimizeButton,
    FullScreenButton,
    FullScreenHotkey,
    // The same key while the launcher is in the background; it changes nothing, in or out of full
    // screen.
    FullScreenHotkeyInBackground,
    CloseRequest,
    RestoredFromTaskbar,
    RefitTimer,
    ToggleVisibility,
    BossButton,
    BossHotkey,
    TrayLeftClick,
    AnotherStart,
    DoubleClickWhileMaximized,
    DoubleClickWhileRestored,
    PageEntersFullScreen,
    PageLeavesFullScreen,
    // Full screen ended by the window manager rather than by the launcher's own key or close
    // request.
    FullScreenEndedOutside,
    // The window manager state is taken again only where it fixes the size: when maximised, even
    // if minimised, and in full screen, never when restored.
    ScaleChanged,
};

// Every Event appears here once, for the test that fires each one from full screen; an enumerator
// left out of this list escapes that check.
constexpr Event kAllEvents[] = {
    Event::MaximizeButton,
    Event::RestoreButton,
    Event::MinimizeButton,
    Event::FullScreenButton,
    Event::FullScreenHotkey,
    Event::FullScreenHotkeyInBackground,
    Event::CloseRequest,
    Event::RestoredFromTaskbar,
    Event::RefitTimer,
    Event::ToggleVisibility,
    Event::BossButton,
    Event::BossHotkey,
    Event::TrayLeftClick,
    Event::AnotherStart,
    Event::DoubleClickWhileMaximized,
    Event::DoubleClickWhileRestored,
    Event::PageEntersFullScreen,
    Event::PageLeavesFullScreen,
    Event::FullScreenEndedOutside,
    Event::ScaleChanged,
};

// The launcher window as far as the tests need it: the state, and the buttons the actions
// have shown so far.
struct TestWindow {
    // Initialize runs before SetHostAttached, so its actions never carry a fit message, whatever
    // hostAttached says. The setup events then run with the host flag already set and their button
    // actions applied, leaving shown consistent with the state the test starts from.
    explicit TestWindow(bool hostAttached, const std::vector<Event>& setup = {}) {
        Apply(state.Initialize());
        state.SetHostAttached(hostAttached);
        for (const Event event : setup) {
            Fire(event);
        }
    }

    // Returns the actions exactly as the state produced them, so tests compare their order, and
    // also applies them so shown tracks the buttons.
    WindowActions Fire(Event event) {
        const WindowActions actions = Dispatch(event);
        Apply(actions);
        return actions;
    }

    // Each event maps to one state call. Paired events share a method: the hotkey passes true for
    // the plain event and false for its background variant, the strip double-click passes whether
    // the window is maximised, and the page call passes whether the page enters or leaves full
    // screen.
    WindowActions Dispatch(Event event) {
        switch (event) {
            case Event::MaximizeButton:
                return state.Maximize();
            case Event::RestoreButton:
                return state.Restore();
            case Event::MinimizeButton:
                return state.MinimizeByButton();
            case Event::FullScreenButton:
                return state.FullScreenButton();
            case Event::FullScreenHotkey:
                return state.FullScreenHotkey(true);
            case Event::FullScreenHotkeyInBackground:
                return state.FullScreenHotkey(false);
            case Event::CloseRequest:
                return state.CloseRequest();
            case Event::RestoredFromTaskbar:
                return state.RestoredFromTaskbar();
            case Event::RefitTimer:
                return state.RefitTimer();
            case Event::ToggleVisibility:
                return state.ToggleVisibility();
            case Event::BossButton:
                return state.BossButton();
            case Event::BossHotkey:
                return state.BossHotkey();
            case Event::TrayLeftClick:
                return state.TrayLeftClick();
            case Event::AnotherStart:
                return state.AnotherStart();
            case Event::DoubleClickWhileMaximized:
                return state.StripDoubleClick(true);
            case Event::DoubleClickWhileRestored:
                return state.StripDoubleClick(false);
            case Event::PageEntersFullScreen:
                return state.PageFullScreen(true);
            case Event::PageLeavesFullScreen:
                return state.PageFullScreen(false);
            case Event::FullScreenEndedOutside:
                return state.FullScreenEndedOutside();
            case Event::ScaleChanged:
                return state.ScaleChanged();
        }
        // This is reached only by a value outside the enumerators, and dispatches nothing.
        return {};
    }

    // Only the six button actions touch shown; window operations and Send actions fall to default.
    // Order counts: ShowButtons inserts all of kCaptionButtons and a later HideMaximizeButton
    // removes one, so after initialisation shown holds every button but Maximize.
    void Apply(const WindowActions& actions) {
        for (const A action : actions) {
            switch (action) {
                case A::ShowButtons:
                    shown.insert(std::begin(kCaptionButtons), std::end(kCaptionButtons));
                    break;
                case A::HideButtons:
                    shown.clear();
                    break;
                case A::ShowMaximizeButton:
                    shown.insert(CaptionButton::Maximize);
                    break;
                case A::HideMaximizeButton:
                    shown.erase(CaptionButton::Maximize);
                    break;
                case A::ShowRestoreButton:
                    shown.insert(CaptionButton::Restore);
                    break;
                case A::HideRestoreButton:
                    shown.erase(CaptionButton::Restore);
                    break;
                default:
                    break;
            }
        }
    }

    // Built as a set, so this comparison ignores the order that VisibleCaptionButtons returns;
    // that order is checked separately in the last test.
    std::set<CaptionButton> ExpectedButtons() const {
        const std::vector<CaptionButton> visible =
            VisibleCaptionButtons(state.FullScreen(), state.Maximized());
        return {visible.begin(), visible.end()};
    }

    LauncherWindowState state;
    std::set<CaptionButton> shown;
};

// Fields follow the order of the brace lists in the cases: full screen, maximised, minimised by
// button, visible.
struct Flags {
    bool fullScreen;
    bool maximized;
    bool minimizedByButton;
    bool visible;
};

void ExpectFlags(const LauncherWindowState& state, const Flags& flags) {
    EXPECT_EQ(state.FullScreen(), flags.fullScreen);
    EXPECT_EQ(state.Maximized(), flags.maximized);
    EXPECT_EQ(state.MinimizedByButton(), flags.minimizedByButton);
    EXPECT_EQ(state.Visible(), flags.visible);
}

// Starting points, reached from the end of initialisation.
const std::vector<Event> kMaximized = {};
// Initialisation already ends maximised, so kMaximized needs no events and the restored start
// needs a single RestoreButton. kHidden relies on the tray being shown, as it is unless a test
// calls SetTrayShown(false); without a tray the boss button iconifies instead.
const std::vector<Event> kRestored = {Event::RestoreButton};
const std::vector<Event> kFullFromMaximized = {Event::FullScreenButton};
const std::vector<Event> kFullFromRestored = {Event::RestoreButton, Event::FullScreenButton};
const std::vector<Event> kHidden = {Event::BossButton};
const std::vector<Event> kMinimizedMaximized = {Event::MinimizeButton};
const std::vector<Event> kMinimizedRestored = {Event::RestoreButton, Event::MinimizeButton};
// This ends maximised and visible with minimised-by-button still set, because neither the return
// from the taskbar nor the refit timer clears that flag.
const std::vector<Event> kBackFromTaskbar = {Event::MinimizeButton, Event::RestoredFromTaskbar,
                                             Event::RefitTimer};

// Maximise and restore, with and without the host, as every path to them produces them.
const WindowActions kMaximize = {A::Maximize,      A::HideMaximizeButton,  A::ShowRestoreButton,
                                 A::FitToWorkArea, A::SendFitBelowCaption, A::RedrawCaption,
                                 A::LayoutButtons};
// Each no-host list is its host list with the one Send action removed; nothing else differs.
const WindowActions kMaximizeNoHost = {A::Maximize,          A::HideMaximizeButton,
                                       A::ShowRestoreButton, A::FitToWorkArea,
                                       A::RedrawCaption,     A::LayoutButtons};
// Restoring lays out the buttons before swapping Maximize back in and Restore out, and ends with
// RedrawFixedCaption, not the RedrawCaption used when maximised.
const WindowActions kRestore = {A::Unmaximize,         A::LayoutButtons,     A::SendFitBelowCaption,
                                A::ShowMaximizeButton, A::HideRestoreButton, A::RedrawFixedCaption};
const WindowActions kRestoreNoHost = {A::Unmaximize, A::LayoutButtons, A::ShowMaximizeButton,
                                      A::HideRestoreButton, A::RedrawFixedCaption};
const WindowActions kEnterFull = {A::Fullscreen, A::SendFitWholeWindow, A::HideButtons,
                                  A::RedrawWindow};
const WindowActions kEnterFullNoHost = {A::Fullscreen, A::HideButtons, A::RedrawWindow};
// Leaving the launcher's own full screen always lands maximised. ShowButtons brings back every
// button, Restore included, and HideMaximizeButton then drops Maximize, so unlike kMaximize this
// list needs no ShowRestoreButton.
const WindowActions kLeaveFull = {A::Unfullscreen,        A::Maximize,          A::FitToWorkArea,
                                  A::SendFitBelowCaption, A::RedrawCaption,     A::LayoutButtons,
                                  A::ShowButtons,         A::HideMaximizeButton};
const WindowActions kLeaveFullNoHost = {A::Unfullscreen,      A::Maximize,      A::FitToWorkArea,
                                        A::RedrawCaption,     A::LayoutButtons, A::ShowButtons,
                                        A::HideMaximizeButton};

// Joins the parts in the given order. Comparing WindowActions compares order, so
// Concat({kLeaveFull, {A::RedrawCaption}}) expects the extra redraw after all of kLeaveFull.
WindowActions Concat(std::initializer_list<WindowActions> parts) {
    WindowActions all;
    for (const WindowActions& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Initialisation sends nothing to the host and puts Show after the buttons are set, leaving only
// the maximised and visible flags set.
TEST(WindowStateTest, InitialisationEndsMaximisedAndShown) {
    LauncherWindowState state;
    EXPECT_EQ(state.Initialize(),
              (WindowActions{A::Maximize, A::FitToWorkArea, A::RedrawCaption, A::LayoutButtons,
                             A::ShowButtons, A::HideMaximizeButton, A::Show}));
    ExpectFlags(state, {false, true, false, true});
}

// Each case starts a fresh window from its setup events, fires one event, and checks the exact
// action list, all four flags and the shown buttons. Rows worth noting: the background hotkey and
// a close request outside full screen return no actions; a close request in full screen leaves it
// and redraws the caption once more; the full-screen button clears minimised-by-button, while the
// hotkey keeps it.
TEST(WindowStateTest, CommandsChangeFlagsAndWindow) {
    const struct {
        const char* name;
        std::vector<Event> from;
        bool hostAttached;
        Event event;
        Flags flags;
        WindowActions actions;
    } cases[] = {
        {"restore", kMaximized, true, Event::RestoreButton, {false, false, false, true}, kRestore},
        {"restore, no host",
         kMaximized,
         false,
         Event::RestoreButton,
         {false, false, false, true},
         kRestoreNoHost},
        {"maximise", kRestored, true, Event::MaximizeButton, {false, true, false, true}, kMaximize},
        {"maximise, no host",
         kRestored,
         false,
         Event::MaximizeButton,
         {false, true, false, true},
         kMaximizeNoHost},
        {"double-click restores",
         kMaximized,
         true,
         Event::DoubleClickWhileMaximized,
         {false, false, false, true},
         kRestore},
        {"double-click maximises",
         kRestored,
         true,
         Event::DoubleClickWhileRestored,
         {false, true, false, true},
         kMaximize},

        // full screen keeps the layout flag it was entered from
        {"full screen from maximised",
         kMaximized,
         true,
         Event::FullScreenButton,
         {true, true, false, true},
         kEnterFull},
        {"full screen from restored, no host",
         kRestored,
         false,
         Event::FullScreenButton,
         {true, false, false, true},
         kEnterFullNoHost},
        {"full-screen hotkey",
         kRestored,
         true,
         Event::FullScreenHotkey,
         {true, false, false, true},
         kEnterFull},
        {"full-screen hotkey in the background",
         kRestored,
         true,
         Event::FullScreenHotkeyInBackground,
         {false, false, false, true},
         {}},

        // leaving full screen always ends maximised, with the restore button showing
        {"hotkey leaves full screen entered from restored",
         kFullFromRestored,
         true,
         Event::FullScreenHotkey,
         {false, true, false, true},
         kLeaveFull},
        {"hotkey leaves full screen, no host",
         kFullFromMaximized,
         false,
         Event::FullScreenHotkey,
         {false, true, false, true},
         kLeaveFullNoHost},
        {"hotkey in the background stays in full screen",
         kFullFromRestored,
         true,
         Event::FullScreenHotkeyInBackground,
         {true, false, false, true},
         {}},
        {"close request leaves full screen and redraws the strip",
         kFullFromRestored,
         true,
         Event::CloseRequest,
         {false, true, false, true},
         Concat({kLeaveFull, {A::RedrawCaption}})},
        {"close request outside full screen, maximised",
         kMaximized,
         true,
         Event::CloseRequest,
         {false, true, false, true},
         {}},
        {"close request outside full screen, restored",
         kRestored,
         true,
         Event::CloseRequest,
         {false, false, false, true},
         {}},

        // minimising and coming back from the taskbar
        {"minimise",
         kMaximized,
         true,
         Event::MinimizeButton,
         {false, true, true, true},
         {A::Iconify}},
        {"back from the taskbar, maximised",
         kMinimizedMaximized,
         true,
         Event::RestoredFromTaskbar,
         {false, true, true, true},
         {A::StartRefitTimer}},
        {"back from the taskbar, restored",
         kMinimizedRestored,
         true,
         Event::RestoredFromTaskbar,
         {false, false, true, true},
         {}},
        {"refit timer",
         kMinimizedMaximized,
         true,
         Event::RefitTimer,
         {false, true, true, true},
         {A::FitToWorkArea, A::SendFitBelowCaption, A::RedrawCaption}},
        {"refit timer, no host",
         kMaximized,
         false,
         Event::RefitTimer,
         {false, true, false, true},
         {A::FitToWorkArea, A::RedrawCaption}},
        {"full screen back from the taskbar keeps the whole screen",
         kFullFromMaximized,
         true,
         Event::RestoredFromTaskbar,
         {true, true, false, true},
         {}},
        {"refit timer in full screen",
         kFullFromMaximized,
         true,
         Event::RefitTimer,
         {true, true, false, true},
         {}},
        {"maximise clears minimised-by-button",
         kMinimizedRestored,
         true,
         Event::MaximizeButton,
         {false, true, false, true},
         kMaximize},
        {"restore clears minimised-by-button",
         kMinimizedMaximized,
         true,
         Event::RestoreButton,
         {false, false, false, true},
         kRestore},
        {"double-click clears minimised-by-button",
         kMinimizedRestored,
         true,
         Event::DoubleClickWhileRestored,
         {false, true, false, true},
         kMaximize},
        {"full-screen button clears minimised-by-button",
         kBackFromTaskbar,
         true,
         Event::FullScreenButton,
         {true, true, false, true},
         kEnterFull},
        {"full-screen hotkey keeps minimised-by-button",
         kBackFromTaskbar,
         true,
         Event::FullScreenHotkey,
         {true, true, true, true},
         kEnterFull},

        // visibility
        {"menu hides",
         kMaximized,
         true,
         Event::ToggleVisibility,
         {false, true, false, false},
         {A::Hide}},
        {"menu shows",
         kHidden,
         true,
         Event::ToggleVisibility,
         {false, true, false, true},
         {A::Show}},
        {"boss button hides",
         kFullFromRestored,
         true,
         Event::BossButton,
         {true, false, false, false},
         {A::Hide}},
        {"tray click shows and raises",
         kHidden,
         true,
         Event::TrayLeftClick,
         {false, true, false, true},
         {A::Show, A::Present}},
        {"tray click on a shown window raises it",
         kRestored,
         true,
         Event::TrayLeftClick,
         {false, false, false, true},
         {A::Show, A::Present}},
        {"boss hotkey hides",
         kMaximized,
         true,
         Event::BossHotkey,
         {false, true, false, false},
         {A::Hide}},
        {"boss hotkey shows",
         kHidden,
         true,
         Event::BossHotkey,
         {false, true, false, true},
         {A::Show}},
        {"boss hotkey hides a full-screen window",
         kFullFromMaximized,
         true,
         Event::BossHotkey,
         {true, true, false, false},
         {A::Hide}},

        // after the minimise button the boss hotkey brings the window back in its layout
        {"boss hotkey after minimise, maximised",
         kMinimizedMaximized,
         true,
         Event::BossHotkey,
         {false, true, false, true},
         Concat({{A::Show}, kMaximize, {A::Present}})},
        {"boss hotkey after minimise, restored",
         kMinimizedRestored,
         false,
         Event::BossHotkey,
         {false, false, false, true},
         Concat({{A::Show}, kRestoreNoHost, {A::Present}})},
        {"boss hotkey after minimise, then hidden by the menu",
         {Event::MinimizeButton, Event::ToggleVisibility},
         true,
         Event::BossHotkey,
         {false, true, false, true},
         Concat({{A::Show}, kMaximize, {A::Present}})},
        {"boss hotkey after minimise, in full screen by hotkey",
         {Event::MinimizeButton, Event::RestoredFromTaskbar, Event::FullScreenHotkey},
         true,
         Event::BossHotkey,
         {true, true, false, true},
         {A::Show, A::Present}},

        // a new scale: the window manager's state taken again where it holds the window's size
        {"scale change, maximised",
         kMaximized,
         true,
         Event::ScaleChanged,
         {false, true, false, true},
         {A::Remaximize, A::SendFitBelowCaption, A::RedrawCaption}},
        {"scale change, maximised, no host",
         kMaximized,
         false,
         Event::ScaleChanged,
         {false, true, false, true},
         {A::Remaximize, A::RedrawCaption}},
        {"scale change, maximised and minimised",
         kMinimizedMaximized,
         true,
         Event::ScaleChanged,
         {false, true, true, true},
         {A::Remaximize, A::SendFitBelowCaption, A::RedrawCaption}},
        {"scale change, restored",
         kRestored,
         true,
         Event::ScaleChanged,
         {false, false, false, true},
         {}},
        {"scale change, full screen from restored",
         kFullFromRestored,
         true,
         Event::ScaleChanged,
         {true, false, false, true},
         {A::Refullscreen, A::SendFitWholeWindow}},
        {"scale change, full screen, no host",
         kFullFromMaximized,
         false,
         Event::ScaleChanged,
         {true, true, false, true},
         {A::Refullscreen}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window(c.hostAttached, c.from);
        // For "minimise" the only action is Iconify. Visible stays true, and the change is carried
        // by the minimised-by-button flag, which later decides what the boss hotkey does.
        EXPECT_EQ(window.Fire(c.event), c.actions);
        ExpectFlags(window.state, c.flags);
        // Because the buttons are checked in every case, full screen entered from restored must
        // end with none shown; HideButtons in kEnterFull provides that.
        EXPECT_EQ(window.shown, window.ExpectedButtons());
    }
}

// From maximised, hidden, minimised or full screen, a second start returns Show then Present,
// makes the window visible and leaves full screen as it was.
TEST(WindowStateTest, AnotherStartShowsTheWindowInFront) {
    for (const auto* from : {&kMaximized, &kHidden, &kMinimizedMaximized, &kFullFromMaximized}) {
        TestWindow window(true, *from);
        const bool fullScreen = window.state.FullScreen();
        EXPECT_EQ(window.Fire(Event::AnotherStart), (WindowActions{A::Show, A::Present}));
        EXPECT_TRUE(window.state.Visible());
        EXPECT_EQ(window.state.FullScreen(), fullScreen);
    }
}

// With no tray icon each hide becomes Iconify: visible stays true and minimised-by-button is set
// instead, even in full screen.
TEST(WindowStateTest, WithoutATrayIconHidingMinimisesAndTheWindowComesBack) {
    const struct {
        const char* name;
        std::vector<Event> from;
        Event event;
        Flags flags;
        WindowActions actions;
    } cases[] = {
        {"boss button", kMaximized, Event::BossButton, {false, true, true, true}, {A::Iconify}},
        {"boss hotkey", kMaximized, Event::BossHotkey, {false, true, true, true}, {A::Iconify}},
        {"tray menu", kRestored, Event::ToggleVisibility, {false, false, true, true}, {A::Iconify}},
        {"boss button in full screen",
         kFullFromMaximized,
         Event::BossButton,
         {true, true, true, true},
         {A::Iconify}},
        {"boss hotkey after the boss button",
         {Event::BossButton},
         Event::BossHotkey,
         {false, true, false, true},
         Concat({{A::Show}, kMaximize, {A::Present}})},
        {"boss hotkey again after the boss button",
         {Event::BossButton, Event::BossHotkey},
         Event::BossHotkey,
         {false, true, true, true},
         {A::Iconify}},
        {"another start after the boss button",
         {Event::BossButton},
         Event::AnotherStart,
         {false, true, true, true},
         {A::Show, A::Present}},
    };
    // The boss hotkey follows minimised-by-button. When the flag is set, the hotkey brings the
    // window back in its layout and clears the flag; when it is clear, the hotkey iconifies again.
    // Another start shows and raises the window but leaves the flag set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window(true);
        // This is set after construction, and c.from is fired afterwards instead of being passed
        // to the constructor, so the setup events also run without a tray.
        window.state.SetTrayShown(false);
        for (const Event event : c.from) {
            window.Fire(event);
        }
        EXPECT_EQ(window.Fire(c.event), c.actions);
        ExpectFlags(window.state, c.flags);
    }
    // A tray that shows the icon again: hiding hides.
    TestWindow window(true);
    window.state.SetTrayShown(false);
    // The latest SetTrayShown call decides, so switching the tray back on restores plain hiding.
    window.state.SetTrayShown(true);
    EXPECT_EQ(window.Fire(Event::BossButton), WindowActions{A::Hide});
    EXPECT_FALSE(window.state.Visible());
}

// After the minimise button, the first boss hotkey shows the window, re-applies the maximised or
// restored layout, raises it and clears minimised-by-button; after that the hotkey toggles plain
// Hide and Show. Only the maximised layout starts the refit timer on the return from the taskbar,
// so only that branch fires it.
TEST(WindowStateTest, MinimisedByButtonBossHotkeyBringsForwardOnceThenToggles) {
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "maximised" : "restored");
        TestWindow window(true, maximized ? kMaximized : kRestored);
        window.Fire(Event::MinimizeButton);
        EXPECT_EQ(window.Fire(Event::RestoredFromTaskbar),
                  maximized ? WindowActions{A::StartRefitTimer} : WindowActions{});
        if (maximized) {
            window.Fire(Event::RefitTimer);
        }
        EXPECT_EQ(window.Fire(Event::BossHotkey),
                  Concat({{A::Show}, maximized ? kMaximize : kRestore, {A::Present}}));
        EXPECT_EQ(window.Fire(Event::BossHotkey), WindowActions{A::Hide});
        EXPECT_EQ(window.Fire(Event::BossHotkey), WindowActions{A::Show});
        ExpectFlags(window.state, {false, maximized, false, true});
    }
}

TEST(WindowStateTest, FitMessagesFollowTheHostAttachment) {
    // the host attaches long after initialisation, and the timer looks when it expires
    TestWindow window(false, {Event::MinimizeButton, Event::RestoredFromTaskbar});
    // Both setup events ran without a host, so the refit timer was started while none was
    // attached.
    window.state.SetHostAttached(true);
    EXPECT_EQ(window.Fire(Event::RefitTimer),
              (WindowActions{A::FitToWorkArea, A::SendFitBelowCaption, A::RedrawCaption}));
}

// Every event is fired from both full-screen starts on a fresh window, and only three of them
// leave. The full-screen button does not toggle back, the background hotkey is ignored, and the
// page's leave does nothing because the page never entered.
TEST(WindowStateTest, OnlyTheHotkeyTheCloseRequestAndTheWindowManagerLeaveFullScreen) {
    for (const auto* from : {&kFullFromMaximized, &kFullFromRestored}) {
        for (const Event event : kAllEvents) {
            // The trace shows the enumerator's position in Event, because the enum has no names to
            // print.
            SCOPED_TRACE(static_cast<int>(event));
            TestWindow window(true, *from);
            window.Fire(event);
            const bool leaves = event == Event::FullScreenHotkey || event == Event::CloseRequest ||
                                event == Event::FullScreenEndedOutside;
            EXPECT_EQ(window.state.FullScreen(), !leaves);
        }
    }
}

// A page's full screen borrows the launcher's. Entering sets the page flag and, unless the
// launcher is already full screen, returns kEnterFull while keeping the maximised or restored
// flag. Leaving returns to that layout, so entry from restored ends restored through
// leaveToRestored, whereas the launcher's own full screen always ends maximised.
TEST(WindowStateTest, TheLaunchersFullScreenFollowsThePages) {
    // Unfullscreen, then ShowButtons, then kRestore: its ShowMaximizeButton and HideRestoreButton
    // turn the full button set into the restored one, so no separate HideMaximizeButton is needed.
    const WindowActions leaveToRestored = Concat({{A::Unfullscreen, A::ShowButtons}, kRestore});
    const std::vector<Event> pageFromMaximized = {Event::PageEntersFullScreen};
    const std::vector<Event> pageFromRestored = {Event::RestoreButton, Event::PageEntersFullScreen};
    // The launcher's full screen comes first here, so the later leave is the launcher's, to
    // maximised, and the page only sets its flag.
    const std::vector<Event> pageInLaunchersFull = {Event::RestoreButton, Event::FullScreenButton,
                                                    Event::PageEntersFullScreen};
    const struct {
        const char* name;
        std::vector<Event> from;
        Event event;
        Flags flags;
        bool pageFullScreen;
        WindowActions actions;
    } cases[] = {
        {"page enters from maximised",
         kMaximized,
         Event::PageEntersFullScreen,
         {true, true, false, true},
         true,
         kEnterFull},
        {"page enters from restored",
         kRestored,
         Event::PageEntersFullScreen,
         {true, false, false, true},
         true,
         kEnterFull},
        {"page enters from the taskbar",
         kMinimizedMaximized,
         Event::PageEntersFullScreen,
         {true, true, false, true},
         true,
         kEnterFull},
        {"page asks again",
         pageFromMaximized,
         Event::PageEntersFullScreen,
         {true, true, false, true},
         true,
         {}},
        {"page leaves, back to maximised",
         pageFromMaximized,
         Event::PageLeavesFullScreen,
         {false, true, false, true},
         false,
         kLeaveFull},
        {"page leaves, back to restored",
         pageFromRestored,
         Event::PageLeavesFullScreen,
         {false, false, false, true},
         false,
         leaveToRestored},
        {"page leaves without having entered",
         kMaximized,
         Event::PageLeavesFullScreen,
         {false, true, false, true},
         false,
         {}},
        {"launcher's key while the page is full screen, from maximised",
         pageFromMaximized,
         Event::FullScreenHotkey,
         {false, true, false, true},
         false,
         Concat({kLeaveFull, {A::SendLeavePageFullScreen}})},
        {"launcher's key while the page is full screen, from restored",
         pageFromRestored,
         Event::FullScreenHotkey,
         {false, false, false, true},
         false,
         Concat({leaveToRestored, {A::SendLeavePageFullScreen}})},
        {"launcher's key in the background leaves the page alone",
         pageFromMaximized,
         Event::FullScreenHotkeyInBackground,
         {true, true, false, true},
         true,
         {}},
        {"close request while the page is full screen",
         pageFromMaximized,
         Event::CloseRequest,
         {false, true, false, true},
         false,
         Concat({kLeaveFull, {A::SendLeavePageFullScreen, A::RedrawCaption}})},
        {"the page's leave after the launcher's changes nothing",
         {Event::PageEntersFullScreen, Event::FullScreenHotkey},
         Event::PageLeavesFullScreen,
         {false, true, false, true},
         false,
         {}},
        {"page asks while in the launcher's full screen",
         kFullFromRestored,
         Event::PageEntersFullScreen,
         {true, false, false, true},
         true,
         {}},
        {"page leaves the launcher's full screen as it found it",
         pageInLaunchersFull,
         Event::PageLeavesFullScreen,
         {true, false, false, true},
         false,
         {}},
        {"launcher's key ends its own full screen, and the page's",
         pageInLaunchersFull,
         Event::FullScreenHotkey,
         {false, true, false, true},
         false,
         Concat({kLeaveFull, {A::SendLeavePageFullScreen}})},
        {"the window manager's leave while the page is full screen, from restored",
         pageFromRestored,
         Event::FullScreenEndedOutside,
         {false, false, false, true},
         false,
         Concat({leaveToRestored, {A::SendLeavePageFullScreen}})},
        {"the window manager's leave of the launcher's own full screen",
         kFullFromRestored,
         Event::FullScreenEndedOutside,
         {false, true, false, true},
         false,
         kLeaveFull},
        {"the window manager's leave out of full screen changes nothing",
         kMaximized,
         Event::FullScreenEndedOutside,
         {false, true, false, true},
         false,
         {}},
        {"the boss key hides the page's full screen and keeps it",
         pageFromMaximized,
         Event::BossHotkey,
         {true, true, false, false},
         true,
         {A::Hide}},
        {"launcher's key after the page left",
         {Event::PageEntersFullScreen, Event::PageLeavesFullScreen, Event::FullScreenHotkey},
         Event::FullScreenHotkey,
         {false, true, false, true},
         false,
         kLeaveFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window(true, c.from);
        // When the launcher's key, a close request or the window manager ends a page's full
        // screen, SendLeavePageFullScreen follows the leave actions, and the page's own later
        // leave finds nothing to do. For example, a page entered from restored and then
        // FullScreenEndedOutside gives leaveToRestored followed by SendLeavePageFullScreen, and
        // the window ends restored.
        EXPECT_EQ(window.Fire(c.event), c.actions);
        ExpectFlags(window.state, c.flags);
        // This is checked apart from FullScreen because the launcher can stay full screen after
        // the page leaves, as it does when the launcher had entered first.
        EXPECT_EQ(window.state.PageFullScreen(), c.pageFullScreen);
        EXPECT_EQ(window.shown, window.ExpectedButtons());
    }
}

TEST(WindowStateTest, AHostThatGoesTakesThePagesFullScreenWithIt) {
    TestWindow window(true, {Event::RestoreButton, Event::PageEntersFullScreen});
    window.state.SetHostAttached(false);
    EXPECT_FALSE(window.state.PageFullScreen());
    // the launcher's full screen stays, now its own, and ends as its own does
    EXPECT_TRUE(window.state.FullScreen());
    // Entered from restored, the hotkey now ends maximised with kLeaveFullNoHost, with no
    // SendLeavePageFullScreen and no fit message.
    EXPECT_EQ(window.Fire(Event::FullScreenHotkey), kLeaveFullNoHost);
}

// GameVisibility combines the boss-hidden state with the window manager's iconified flag, passed
// in by the caller. With a tray, a boss or menu hide reads HiddenByBoss even while iconified,
// iconified without it reads Minimized, and anything else reads Shown.
TEST(WindowStateTest, TheGameHostIsToldHiddenForTheBossAndMinimisedForAMinimise) {
    using V = GameWndVisibility;
    const struct {
        const char* name;
        bool tray;
        std::vector<Event> events;
        bool iconified;  // the window manager's state after the events
        V expected;
    } cases[] = {
        {"shown", true, {}, false, V::Shown},
        {"minimise button", true, {Event::MinimizeButton}, true, V::Minimized},
        {"minimised from outside", true, {}, true, V::Minimized},
        {"boss button", true, {Event::BossButton}, false, V::HiddenByBoss},
        {"boss hotkey", true, {Event::BossHotkey}, false, V::HiddenByBoss},
        {"tray menu", true, {Event::ToggleVisibility}, false, V::HiddenByBoss},
        {"boss hotkey twice", true, {Event::BossHotkey, Event::BossHotkey}, false, V::Shown},
        {"tray click after the boss button",
         true,
         {Event::BossButton, Event::TrayLeftClick},
         false,
         V::Shown},
        {"boss button while minimised",
         true,
         {Event::MinimizeButton, Event::BossButton},
         true,
         V::HiddenByBoss},
        {"no tray: boss button, minimised", false, {Event::BossButton}, true, V::HiddenByBoss},
        {"no tray: boss button, not minimised yet", false, {Event::BossButton}, false, V::Shown},
        {"no tray: tray menu, minimised", false, {Event::ToggleVisibility}, true, V::HiddenByBoss},
        {"no tray: boss button, back from the taskbar, minimised from outside",
         false,
         {Event::BossButton, Event::RestoredFromTaskbar},
         true,
         V::Minimized},
        {"no tray: boss button, then the minimise button",
         false,
         {Event::BossButton, Event::MinimizeButton},
         true,
         V::Minimized},
        {"no tray: the boss hotkey brings the window back",
         false,
         {Event::BossButton, Event::BossHotkey},
         false,
         V::Shown},
    };
    // Without a tray, a boss hide counts only once the window manager reports the window
    // iconified, and reads Shown until then. Coming back from the taskbar or pressing the minimise
    // button makes a later iconified state read Minimized, and the boss hotkey's return reads
    // Shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window(true);
        window.state.SetTrayShown(c.tray);
        for (const Event event : c.events) {
            window.Fire(event);
        }
        EXPECT_EQ(window.state.GameVisibility(c.iconified), c.expected);
    }
}

// Full screen shows no buttons, whatever the maximised flag. Otherwise the lists are compared as
// vectors, so order counts: maximised puts Restore second, and restored puts Maximize after
// Server.
TEST(WindowStateTest, VisibleButtonsByState) {
    const std::vector<CaptionButton> allButRestore = {
        CaptionButton::Close,   CaptionButton::Minimize,  CaptionButton::FullScreen,
        CaptionButton::BossKey, CaptionButton::Server,    CaptionButton::Maximize,
        CaptionButton::Refresh, CaptionButton::ClearCache};
    const std::vector<CaptionButton> allButMaximize = {
        CaptionButton::Close,      CaptionButton::Restore,   CaptionButton::Minimize,
        CaptionButton::FullScreen, CaptionButton::BossKey,   CaptionButton::Server,
        CaptionButton::Refresh,    CaptionButton::ClearCache};
    EXPECT_EQ(VisibleCaptionButtons(false, true), allButMaximize);
    EXPECT_EQ(VisibleCaptionButtons(false, false), allButRestore);
    EXPECT_TRUE(VisibleCaptionButtons(true, true).empty());
    EXPECT_TRUE(VisibleCaptionButtons(true, false).empty());
}

}  // namespace
