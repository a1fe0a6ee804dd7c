// System-wide keys on a real X server: taken while other programs have the focus, with their
// exact modifiers, whatever the lock keys; refused while another program holds them, and free
// again once given back.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gui/rig/GuiSession.h"
#include "gui/rig/ShortcutsPortal.h"

using gui_rig::GuiSession;
using gui_rig::OutputMark;
using gui_rig::Program;
using gui_rig::Stream;
using gui_rig::WaitUntil;
using namespace std::chrono_literals;

namespace {

// Virtual-key codes and modifier flags as the hotkey texts give them.
const std::string kCtrlShiftB = "6:66";
const std::string kF12 = "0:123";
const std::string kF10 = "0:121";
const std::string kF11 = "0:122";

std::regex Exactly(const std::string& line) {
    return std::regex("^" + line + "$");
}

Program& StartProbe(GuiSession& session, const std::vector<std::string>& keys) {
    Program& probe = session.Launch(HOTKEY_PROBE, keys, {{"G_MESSAGES_DEBUG", "Orvenna"}});
    EXPECT_TRUE(probe.WaitForLine(Exactly("ready"), 30s, Stream::Stdout)) << probe.Stderr();
    return probe;
}

bool Registered(Program& probe, int id) {
    return probe.FindLine(Exactly("registered " + std::to_string(id)), Stream::Stdout).has_value();
}

// xev in a window of its own, with the focus: it prints every key that reaches it.
struct FocusedProgram {
    Program* program = nullptr;

    // Presses an ordinary key and waits until it has come; returns the modifier state it came
    // with. Key events arrive in order, so everything pressed before has arrived as well.
    std::optional<unsigned> Sync(GuiSession& session) {
        const OutputMark mark = program->Mark();
        session.Key("x");
        const auto line = program->WaitForLine(
            std::regex("state 0x[0-9a-f]+, keycode [0-9]+ \\(keysym 0x(78|58), [xX]\\)"), 10s,
            Stream::Stdout, mark);
        if (!line) {
            return std::nullopt;
        }
        return std::stoul(line->substr(line->find("0x") + 2), nullptr, 16);
    }

    bool SawKey(const std::string& keysymName, OutputMark since) {
        return program
            ->FindLine(std::regex("\\(keysym 0x[0-9a-f]+, " + keysymName + "\\)"), Stream::Stdout,
                       since)
            .has_value();
    }
};

FocusedProgram StartFocusedProgram(GuiSession& session) {
    FocusedProgram focused{&session.Launch("xev", {"-event", "keyboard"})};
    const auto window = session.FindWindow({.name = "^Event Tester$", .viewableOnly = true});
    EXPECT_TRUE(window) << focused.program->Stderr();
    if (window) {
        EXPECT_TRUE(session.ActivateWindow(*window));
    }
    return focused;
}

// Presses keys, then the sentinel key of id sentinel, and reports whether id came before it.
bool PressReports(GuiSession& session, Program& probe, const std::string& keys, int id,
                  const std::string& sentinelKey, int sentinel) {
    const OutputMark mark = probe.Mark();
    session.Key(keys);
    session.Key(sentinelKey);
    EXPECT_TRUE(probe.WaitForLine(Exactly("pressed " + std::to_string(sentinel)), 10s,
                                  Stream::Stdout, mark))
        << probe.Stdout();
    return probe.FindLine(Exactly("pressed " + std::to_string(id)), Stream::Stdout, mark)
        .has_value();
}

constexpr unsigned kLockMask = 0x2;
constexpr unsigned kNumLockMask = 0x10;  // Mod2, where Xvfb's keyboard puts Num Lock

TEST(GlobalHotkeyTest, AKeyReachesItsOwnerWhileAnotherProgramHasTheFocusOnlyWithItsModifiers) {
    GuiSession session;
    Program& probe = StartProbe(session, {"1=" + kCtrlShiftB, "2=" + kF12});
    ASSERT_TRUE(Registered(probe, 1) && Registered(probe, 2)) << probe.Stdout();
    FocusedProgram focused = StartFocusedProgram(session);
    ASSERT_TRUE(focused.Sync(session));

    const struct {
        const char* keys;
        bool reported;
    } cases[] = {
        {"ctrl+shift+b", true},      {"b", false},           {"ctrl+b", false}, {"shift+b", false},
        {"alt+ctrl+shift+b", false}, {"ctrl+shift+b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const OutputMark seen = focused.program->Mark();
        EXPECT_EQ(PressReports(session, probe, c.keys, 1, "F12", 2), c.reported);
        ASSERT_TRUE(focused.Sync(session));
        // what the probe takes, the focused program never sees, and the rest it does
        EXPECT_EQ(focused.SawKey("[bB]", seen), !c.reported) << focused.program->Stdout();
        EXPECT_FALSE(focused.SawKey("F12", seen));
    }
    EXPECT_TRUE(probe.IsRunning());
}

TEST(GlobalHotkeyTest, CapsLockAndNumLockDoNotMatter) {
    GuiSession session;
    Program& probe = StartProbe(session, {"1=" + kCtrlShiftB, "2=" + kF12});
    ASSERT_TRUE(Registered(probe, 1) && Registered(probe, 2)) << probe.Stdout();
    FocusedProgram focused = StartFocusedProgram(session);

    const struct {
        const char* toggles;
        unsigned locks;
    } cases[] = {
        {"", 0},
        {"Caps_Lock", kLockMask},
        {"Num_Lock", kNumLockMask},
        {"Caps_Lock Num_Lock", kLockMask | kNumLockMask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toggles);
        if (*c.toggles != '\0') {
            session.Key(c.toggles);
        }
        // the locks really are on, as the focused program sees them
        const auto state = focused.Sync(session);
        ASSERT_TRUE(state);
        ASSERT_EQ(*state & (kLockMask | kNumLockMask), c.locks);
        EXPECT_TRUE(PressReports(session, probe, "ctrl+shift+b", 1, "F12", 2));
        EXPECT_FALSE(PressReports(session, probe, "b", 1, "F12", 2));
        if (*c.toggles != '\0') {
            session.Key(c.toggles);
        }
    }
}

TEST(GlobalHotkeyTest, NumberPadKeysCountWhateverTheNumLockState) {
    GuiSession session;
    // Alt+Num5, NumDel, Num*, and F12 to know when the keys before it have come
    Program& probe = StartProbe(session, {"1=1:101", "2=0:110", "3=0:106", "4=" + kF12});
    for (const int id : {1, 2, 3, 4}) {
        ASSERT_TRUE(Registered(probe, id)) << probe.Stdout();
    }
    FocusedProgram focused = StartFocusedProgram(session);

    // By key code, as Xvfb's keyboard numbers them (84 the pad's 5, 91 its "Del .", 63 its
    // "*"): a key symbol would let xdotool switch Num Lock to reach the level that carries it.
    for (const bool numLock : {false, true}) {
        SCOPED_TRACE(numLock ? "Num Lock on" : "Num Lock off");
        if (numLock) {
            session.Key("Num_Lock");
        }
        const auto before = focused.Sync(session);
        ASSERT_TRUE(before);
        ASSERT_EQ(*before & kNumLockMask, numLock ? kNumLockMask : 0);
        const OutputMark seen = focused.program->Mark();
        EXPECT_TRUE(PressReports(session, probe, "alt+84", 1, "F12", 4));
        EXPECT_TRUE(PressReports(session, probe, "91", 2, "F12", 4));
        EXPECT_TRUE(PressReports(session, probe, "63", 3, "F12", 4));
        // without Alt the number pad's 5 is not taken
        EXPECT_FALSE(PressReports(session, probe, "84", 1, "F12", 4));
        const auto after = focused.Sync(session);
        ASSERT_TRUE(after);
        EXPECT_EQ(*after & kNumLockMask, numLock ? kNumLockMask : 0);
        EXPECT_TRUE(focused.SawKey(numLock ? "KP_5" : "KP_Begin", seen))
            << focused.program->Stdout();
        EXPECT_FALSE(focused.SawKey("KP_(Delete|Decimal|Multiply)", seen));
        if (numLock) {
            session.Key("Num_Lock");
        }
    }
}

TEST(GlobalHotkeyTest, AKeyHeldDownIsReportedOncePerPress) {
    GuiSession session;
    Program& probe = StartProbe(session, {"1=" + kF10, "2=" + kF12});
    ASSERT_TRUE(Registered(probe, 1) && Registered(probe, 2)) << probe.Stdout();
    const OutputMark mark = probe.Mark();
    session.KeyDown("F10");
    // the server repeats the held key: hold it until a repeat has reached the probe
    const bool repeated = probe
                              .WaitForLine(std::regex("hotkey 1 held down: auto-repeat ignored"),
                                           20s, Stream::Stderr, mark)
                              .has_value();
    session.KeyUp("F10");
    ASSERT_TRUE(repeated) << probe.Stderr();
    session.Key("F10");
    session.Key("F12");
    ASSERT_TRUE(probe.WaitForLine(Exactly("pressed 2"), 10s, Stream::Stdout, mark));
    const std::string output = probe.Stdout().substr(mark.stdoutBytes);
    EXPECT_EQ(output, "pressed 1\npressed 1\npressed 2\n");
}

TEST(GlobalHotkeyTest, KeysThatAreNoneOfTheTablesAreRefused) {
    GuiSession session;
    // no key; not in the table; an unknown modifier flag (8); a second id for the same
    // combination; and one that is fine, to show the probe lives on
    Program& probe =
        StartProbe(session, {"1=0:0", "2=0:999", "3=8:65", "4=" + kF10, "5=" + kF10, "6=0:12"});
    for (const int id : {1, 2, 3, 5, 6}) {
        EXPECT_TRUE(probe.FindLine(Exactly("refused " + std::to_string(id)), Stream::Stdout))
            << probe.Stdout();
    }
    EXPECT_TRUE(Registered(probe, 4));
    session.Key("F10");
    EXPECT_TRUE(probe.WaitForLine(Exactly("pressed 4"), 10s));
    EXPECT_FALSE(probe.FindLine(Exactly("pressed 5")));
}

TEST(GlobalHotkeyTest, AKeyAnotherProgramHoldsIsRefusedAndStaysWithItsHolder) {
    GuiSession session;
    Program& first = StartProbe(session, {"1=" + kCtrlShiftB});
    ASSERT_TRUE(Registered(first, 1)) << first.Stdout();
    // the second one takes F12, then fails on the held key, and goes on
    Program& second = StartProbe(session, {"2=" + kF12, "1=" + kCtrlShiftB, "3=" + kF11});
    EXPECT_TRUE(Registered(second, 2)) << second.Stdout();
    EXPECT_TRUE(second.FindLine(Exactly("refused 1"), Stream::Stdout)) << second.Stdout();
    EXPECT_TRUE(Registered(second, 3)) << second.Stdout();

    // with the lock keys off and on: none of the variants stayed with the second one
    for (const char* locks : {"", "Caps_Lock Num_Lock"}) {
        SCOPED_TRACE(locks);
        if (*locks != '\0') {
            session.Key(locks);
        }
        const OutputMark firstMark = first.Mark();
        EXPECT_FALSE(PressReports(session, second, "ctrl+shift+b", 1, "F12", 2));
        EXPECT_TRUE(first.WaitForLine(Exactly("pressed 1"), 10s, Stream::Stdout, firstMark));
    }
    EXPECT_TRUE(second.IsRunning());
    EXPECT_TRUE(first.IsRunning());
}

TEST(GlobalHotkeyTest, AKeyIsFreeAgainOnceItsHolderGivesItBackOrEnds) {
    GuiSession session;
    const struct {
        const char* how;
        bool end;
    } cases[] = {{"unregistered", false}, {"ended", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Program& holder = StartProbe(session, {"1=" + kCtrlShiftB});
        ASSERT_TRUE(Registered(holder, 1)) << holder.Stdout();
        if (c.end) {
            holder.Signal(SIGTERM);
            EXPECT_EQ(holder.WaitExit(), 0);
        } else {
            holder.Signal(SIGUSR1);
            ASSERT_TRUE(holder.WaitForLine(Exactly("unregistered"), 10s, Stream::Stdout));
        }
        Program& next = StartProbe(session, {"1=" + kCtrlShiftB, "2=" + kF12});
        ASSERT_TRUE(Registered(next, 1)) << next.Stdout();
        const OutputMark holderMark = holder.Mark();
        EXPECT_TRUE(PressReports(session, next, "ctrl+shift+b", 1, "F12", 2));
        EXPECT_FALSE(holder.FindLine(Exactly("pressed 1"), Stream::Stdout, holderMark));
        next.Signal(SIGTERM);
        EXPECT_EQ(next.WaitExit(), 0);
        if (!c.end) {
            holder.Signal(SIGTERM);
            EXPECT_EQ(holder.WaitExit(), 0);
        }
    }
}

TEST(GlobalHotkeyTest, RegisteringAnIdAgainGivesItsOldKeyBack) {
    GuiSession session;
    Program& probe = StartProbe(session, {"1=" + kF10, "1=" + kF11, "2=" + kF12});
    ASSERT_TRUE(probe.WaitForLine(Exactly("ready"))) << probe.Stdout();
    EXPECT_TRUE(PressReports(session, probe, "F11", 1, "F12", 2));
    EXPECT_FALSE(PressReports(session, probe, "F10", 1, "F12", 2));
    // and another program can take it
    Program& other = StartProbe(session, {"5=" + kF10});
    EXPECT_TRUE(Registered(other, 5)) << other.Stdout();
    session.Key("F10");
    EXPECT_TRUE(other.WaitForLine(Exactly("pressed 5"), 10s));
}

// A key for the whole desktop as the launcher's boss key takes it, F10 under id 2; the probe is
// told of a Wayland session or not, while it runs on the session's X server either way.
Program& StartDesktopKeyProbe(GuiSession& session, bool wayland) {
    gui_rig::EnvOverrides env = {{"G_MESSAGES_DEBUG", "Orvenna"}};
    if (wayland) {
        env.emplace_back("XDG_SESSION_TYPE", "wayland");
    }
    Program& probe = session.Launch(HOTKEY_PROBE, {"--desktop", "2=" + kF10}, env);
    EXPECT_TRUE(probe.WaitForLine(Exactly("ready"), 30s, Stream::Stdout)) << probe.Stderr();
    return probe;
}

std::size_t Presses(Program& probe, OutputMark since) {
    std::istringstream out(probe.Stdout().substr(since.stdoutBytes));
    std::size_t presses = 0;
    for (std::string line; std::getline(out, line);) {
        presses += line == "pressed 2" ? 1 : 0;
    }
    return presses;
}

// Whether F10 pressed now reaches the probe (and not the focused program) through a key grab.
bool GrabTakesF10(GuiSession& session, Program& probe, FocusedProgram& focused) {
    const OutputMark probeMark = probe.Mark();
    const OutputMark seen = focused.program->Mark();
    session.Key("F10");
    const auto synced = focused.Sync(session);
    EXPECT_TRUE(synced);
    const bool focusedSaw = focused.SawKey("F10", seen);
    const bool probeGot =
        probe.WaitForLine(Exactly("pressed 2"), focusedSaw ? 1s : 10s, Stream::Stdout, probeMark)
            .has_value();
    EXPECT_NE(focusedSaw, probeGot) << "F10 reached both or neither";
    return probeGot && !focusedSaw;
}

TEST(GlobalHotkeyTest, OnWaylandThePortalsShortcutReplacesTheGrabUnlessThePortalCannotBindIt) {
    GuiSession session;
    gui_rig::StartSessionBus(session);
    FocusedProgram focused = StartFocusedProgram(session);
    ASSERT_TRUE(focused.Sync(session));

    {
        SCOPED_TRACE("the portal binds the key");
        gui_rig::ShortcutsPortal portal(session);
        Program& probe = StartDesktopKeyProbe(session, /*wayland=*/true);
        const auto created = portal.WaitFor("session\t");
        ASSERT_TRUE(created) << probe.Stderr();
        const auto bound = portal.WaitFor("bind\t");
        ASSERT_TRUE(bound) << probe.Stderr();
        EXPECT_EQ(*bound, "bind\tprobe-key\thotkey_probe's key 2\tF10\t");
        ASSERT_TRUE(probe.WaitForLine(
            std::regex("hotkey probe-key: the desktop portal's global shortcut F10 \\(a Wayland "
                       "session; the desktop bound it as F10\\)$"),
            10s))
            << probe.Stderr();
        // The grab is given back: the key is the focused program's again, and a press of the
        // portal's is one report, its release none.
        EXPECT_FALSE(GrabTakesF10(session, probe, focused));
        const OutputMark mark = probe.Mark();
        ASSERT_TRUE(portal.Activate());
        ASSERT_TRUE(probe.WaitForLine(Exactly("pressed 2"), 10s, Stream::Stdout, mark));
        ASSERT_TRUE(portal.Activate());
        ASSERT_TRUE(WaitUntil([&] { return Presses(probe, mark) >= 2; }, 10s));
        EXPECT_EQ(Presses(probe, mark), 2u) << probe.Stdout();
        // Its end closes the session, and the desktop forgets the shortcut.
        const OutputMark ending = portal.Process().Mark();
        probe.Signal(SIGTERM);
        EXPECT_EQ(probe.WaitExit(), 0);
        const std::string path = created->substr(created->find('\t') + 1);
        EXPECT_TRUE(portal.WaitFor("closed\t" + path + "$", ending, 10s))
            << portal.Process().Stdout();

        // A desktop that ends the session later gets the grab back in its place.
        Program& again = StartDesktopKeyProbe(session, /*wayland=*/true);
        ASSERT_TRUE(again.WaitForLine(std::regex("the desktop bound it"), 10s)) << again.Stderr();
        EXPECT_FALSE(GrabTakesF10(session, again, focused));
        ASSERT_TRUE(portal.EndSessions());
        EXPECT_TRUE(again.WaitForLine(std::regex("hotkey probe-key: key grab \\(a Wayland session, "
                                                 "but the desktop closed the session\\)$"),
                                      10s))
            << again.Stderr();
        EXPECT_TRUE(GrabTakesF10(session, again, focused));
        again.Signal(SIGTERM);
        EXPECT_EQ(again.WaitExit(), 0);
        portal.Stop();
    }

    {
        SCOPED_TRACE("the desktop waits for the player");
        gui_rig::ShortcutsPortal portal(session, {"--hold-bind"});
        Program& probe = StartDesktopKeyProbe(session, /*wayland=*/true);
        const auto holding = portal.WaitFor("holding\t");
        ASSERT_TRUE(holding) << probe.Stderr();
        // Meanwhile the grab holds the key; ending withdraws the question.
        EXPECT_TRUE(GrabTakesF10(session, probe, focused));
        const OutputMark ending = portal.Process().Mark();
        probe.Signal(SIGTERM);
        EXPECT_EQ(probe.WaitExit(), 0);
        const std::string request = holding->substr(holding->find('\t') + 1);
        EXPECT_TRUE(portal.WaitFor("withdrawn\t" + request + "$", ending, 10s))
            << portal.Process().Stdout();
        EXPECT_TRUE(portal.WaitFor("closed\t", ending, 10s)) << portal.Process().Stdout();
        portal.Stop();
    }

    // Where the portal will not bind it, the grab holds, with the reason in the debug line.
    const struct {
        std::vector<std::string> portalOptions;
        const char* reason;
        const char* portalSaw;
    } refusals[] = {
        {{"--refuse-bind", "1"},
         "the desktop portal refused the binding: response 1, the player declined",
         "refused\tBindShortcuts\t1"},
        {{"--refuse-bind", "2"},
         "the desktop portal refused the binding: response 2, ended without an answer",
         "refused\tBindShortcuts\t2"},
        {{"--refuse-session", "2"},
         "the desktop portal refused a session: response 2, ended without an answer",
         "refused\tCreateSession\t2"},
        {{"--no-shortcuts"}, "the desktop portal offers no global shortcuts: ", nullptr},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.reason);
        gui_rig::ShortcutsPortal portal(session, refusal.portalOptions);
        Program& probe = StartDesktopKeyProbe(session, /*wayland=*/true);
        const auto line = probe.WaitForLine(std::regex("hotkey probe-key: key grab"), 10s);
        ASSERT_TRUE(line) << probe.Stderr();
        EXPECT_NE(line->find("(a Wayland session, but " + std::string(refusal.reason)),
                  std::string::npos)
            << *line;
        if (refusal.portalSaw != nullptr) {
            EXPECT_TRUE(portal.WaitFor(refusal.portalSaw, {}, 1s)) << portal.Process().Stdout();
        }
        EXPECT_TRUE(GrabTakesF10(session, probe, focused));
        probe.Signal(SIGTERM);
        EXPECT_EQ(probe.WaitExit(), 0);
        // A refused binding leaves no session behind.
        if (portal.WaitFor("session\t", {}, 1s)) {
            EXPECT_TRUE(portal.WaitFor("closed\t", {}, 10s)) << portal.Process().Stdout();
        }
        portal.Stop();
    }

    // An X11 session asks no portal.
    gui_rig::ShortcutsPortal portal(session);
    Program& probe = StartDesktopKeyProbe(session, /*wayland=*/false);
    EXPECT_TRUE(
        probe.WaitForLine(std::regex("hotkey probe-key: key grab \\(an X11 session\\)$"), 10s))
        << probe.Stderr();
    EXPECT_TRUE(GrabTakesF10(session, probe, focused));
    EXPECT_EQ(portal.Process().Stdout(), "ready\n");
}

}  // namespace
