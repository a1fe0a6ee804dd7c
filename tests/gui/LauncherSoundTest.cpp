// The signed-in game's sound in the real launcher: the local site's game page plays a tone
// (--game-tone) from its start, and the session's sound server hears it while the player plays
// and while the window is minimised, as a browser tab in the background keeps its sound; hidden
// by the boss key or button the game is silent, and shown again it is heard again.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "res/Artwork.h"

using gui_rig::GuiSession;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using namespace std::chrono_literals;

namespace {

constexpr double kGameTone = 990;

// Signs in on a site whose game plays kGameTone; the launcher window once the host is in it.
WindowId SignInToASoundingGame(GuiSession& session) {
    const std::string site = login_steps::StartSite(
        session, "plain", {"--game-tone", std::to_string(static_cast<int>(kGameTone))});
    const login_steps::Login login = login_steps::StartLauncher(session, site);
    EXPECT_NE(login.popup, 0u);
    if (login.popup == 0) {
        return 0;
    }
    login_steps::SignIn(session, login, "orvenna");
    EXPECT_TRUE(login.program->WaitForLine(std::regex("game host attached"), 60s))
        << login.program->Stderr();
    return session.FindWindow({.name = "^Orvenna登录器$", .viewableOnly = true}).value_or(0);
}

TEST(LauncherSoundTest, TheGameIsHeardAndKeepsItsSoundWhileMinimised) {
    GuiSession session({.tray = true, .sound = true});
    const WindowId window = SignInToASoundingGame(session);
    ASSERT_NE(window, 0u);
    const gui_rig::Listening playing = session.WaitForSound(gui_rig::ToneAt(kGameTone), 60s);
    ASSERT_TRUE(playing.heard) << playing.last;

    // Minimised from outside, as a task bar does: the sound goes on without a break.
    session.RunTool({"xdotool", "windowminimize", std::to_string(window)});
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(window) == 3; }));
    const gui_rig::SoundClip minimised = session.RecordSound(2s);
    EXPECT_TRUE(gui_rig::CarriesTone(minimised, kGameTone)) << minimised;

    ASSERT_TRUE(session.ActivateWindow(window));
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(window) == 1; }));
    const gui_rig::Listening back = session.WaitForSound(gui_rig::ToneAt(kGameTone));
    EXPECT_TRUE(back.heard) << back.last;
}

struct Hiding {
    const char* what;
    bool tray;      // without one, the boss hides by minimising
    bool byButton;  // the caption strip's boss button, else the boss key (F10)
};

TEST(LauncherSoundTest, HiddenByTheBossTheGameIsSilentAndShownItIsHeardAgain) {
    const Hiding hidings[] = {{"the boss key, with a tray", true, false},
                              {"the boss button, with a tray", true, true},
                              {"the boss button, no tray: minimised", false, true}};
    for (const Hiding& hiding : hidings) {
        SCOPED_TRACE(hiding.what);
        GuiSession session({.tray = hiding.tray, .sound = true});
        const WindowId window = SignInToASoundingGame(session);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(session.WaitForSound(gui_rig::ToneAt(kGameTone), 60s).heard);

        if (hiding.byButton) {
            const Rect area = *session.Geometry(window);
            const art::Picture& look = art::kBossKey.normal;
            session.Click(
                {area.x + area.width - 294 + look.width / 2, area.y + 3 + look.height / 2});
        } else {
            session.Key("F10");
        }
        ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(window); }));
        const gui_rig::Listening hidden = session.WaitForSound(gui_rig::Silence());
        EXPECT_TRUE(hidden.heard) << hidden.last;
        // Silent for good, not for a moment.
        const gui_rig::SoundClip later = session.RecordSound(2s);
        EXPECT_TRUE(gui_rig::IsSilent(later)) << later;

        // The boss key shows it again, whatever hid it.
        session.Key("F10");
        ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(window); }));
        const gui_rig::Listening shown = session.WaitForSound(gui_rig::ToneAt(kGameTone));
        EXPECT_TRUE(shown.heard) << shown.last;
    }
}

}  // namespace
