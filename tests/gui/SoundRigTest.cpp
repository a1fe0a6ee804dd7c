// The rig's sound: the measures that tell a tone from silence and noise, and a session's own
// sound server against real clients (GStreamer's pulsesink, as the web engine plays through).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using namespace gui_rig;

namespace {

// The sample rate of every clip built here.
constexpr int kRate = 48000;

SoundClip Sine(double hz, double amplitude, double seconds = 0.5) {
    SoundClip clip;
    clip.rate = kRate;
    // Sample i is amplitude times sin(2π · hz · i / 48000); the default half second is 24000
    // samples.
    clip.samples.resize(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / kRate));
    }
    return clip;
}

SoundClip Noise(double amplitude) {
    SoundClip clip;
    clip.rate = kRate;
    clip.samples.resize(kRate / 2);
    // A fixed seed gives the same noise on every run, so the verdicts for noise are reproducible.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(static_cast<float>(-amplitude),
                                                 static_cast<float>(amplitude));
    for (float& s : clip.samples) {
        s = sample(random);
    }
    return clip;
}

SoundClip Mix(SoundClip a, const SoundClip& b) {
    // Sums only over the shorter clip; samples of a beyond b's end are kept unchanged.
    for (std::size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i) {
        a.samples[i] += b.samples[i];
    }
    return a;
}

// A tone played into the session's sound server by GStreamer, as the web engine plays.
Program& PlayTone(GuiSession& session, int hz) {
    // The pipeline runs until it is signalled; -q keeps gst-launch quiet, and pulsesink plays into
    // the server the session's environment names.
    return session.Launch("gst-launch-1.0",
                          {"-q", "audiotestsrc", "wave=sine", "freq=" + std::to_string(hz),
                           "volume=0.3", "!", "audioconvert", "!", "pulsesink"});
}

// tone and silent are the verdicts expected from CarriesTone and IsSilent.
struct MeasureCase {
    const char* what;
    SoundClip clip;
    double askedHz;
    bool tone;
    bool silent;
};

TEST(SoundClipTest, TellsATonesFrequencyFromOtherTonesNoiseAndSilence) {
    // 3 % above 440 Hz is 453.2 Hz, which must be rejected, while 441 Hz still counts as 440;
    // amplitude 0.005 is quiet enough not to count as a tone but loud enough not to count as
    // silence.
    const std::vector<MeasureCase> cases = {
        {"a tone at the frequency", Sine(440, 0.5), 440, true, false},
        {"a quiet tone, still audible", Sine(880, 0.03), 880, true, false},
        {"half a filter bin off", Sine(441, 0.5), 440, true, false},
        {"a tone with a little noise", Mix(Sine(660, 0.4), Noise(0.05)), 660, true, false},
        {"the octave above", Sine(880, 0.5), 440, false, false},
        {"3 % off", Sine(453.2, 0.5), 440, false, false},
        {"two tones of equal strength", Mix(Sine(440, 0.3), Sine(1000, 0.3)), 440, false, false},
        {"white noise", Noise(0.5), 440, false, false},
        {"a tone too faint to hear", Sine(440, 0.005), 440, false, false},
        {"a hum below the silence line", Sine(440, 0.0005), 440, false, true},
        {"digital silence", Sine(440, 0.0), 440, false, true},
        {"nothing recorded", SoundClip{}, 440, false, true},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CarriesTone(c.clip, c.askedHz), c.tone) << c.clip;
        EXPECT_EQ(IsSilent(c.clip), c.silent) << c.clip;
    }
    // The figures behind the verdicts, where they are exact enough to pin down.
    EXPECT_NEAR(LevelDbfs(Sine(440, 1.0)), -3.01, 0.01);
    EXPECT_NEAR(LevelDbfs(Sine(440, 0.1)), -23.01, 0.01);
    EXPECT_NEAR(ZeroCrossingFrequency(Sine(523, 0.5)), 523, 1.0);
    EXPECT_NEAR(ToneShare(Sine(523, 0.5), 523), 1.0, 0.02);
    EXPECT_LT(ToneShare(Noise(0.5), 523), 0.01);
}

TEST(SoundServerTest, TheSinkCarriesWhatAProgramOfTheSessionPlaysAndNothingElse) {
    GuiSession session({.sound = true});
    // rfind(…, 0) == 0 is a starts-with test: the socket must lie in the directory holding the
    // session's home.
    ASSERT_EQ(session.SoundServerAddress().rfind(
                  "unix:" + session.Home().substr(0, session.Home().rfind('/')), 0),
              0U)
        << session.SoundServerAddress();
    // Silence first shows that the tone heard later comes from the player.
    const Listening before = session.WaitForSound(Silence());
    EXPECT_TRUE(before.heard) << before.last;

    Program& player = PlayTone(session, 660);
    const Listening tone = session.WaitForSound(ToneAt(660));
    ASSERT_TRUE(tone.heard) << tone.last << "\n" << player.Stderr();
    // While the 660 Hz tone plays, a recording must not read as 440 Hz.
    EXPECT_FALSE(CarriesTone(session.RecordSound(), 440));

    // Once the player is gone the sink must fall silent again.
    player.Signal(SIGTERM);
    player.WaitExit();
    const Listening after = session.WaitForSound(Silence());
    EXPECT_TRUE(after.heard) << after.last;
}

TEST(SoundServerTest, TwoSessionsAtOnceHearOnlyTheirOwnPrograms) {
    GuiSession first({.sound = true});
    GuiSession second({.sound = true});
    EXPECT_NE(first.SoundServerAddress(), second.SoundServerAddress());
    Program& low = PlayTone(first, 440);
    Program& high = PlayTone(second, 1000);
    const Listening inFirst = first.WaitForSound(ToneAt(440));
    EXPECT_TRUE(inFirst.heard) << inFirst.last << "\n" << low.Stderr();
    const Listening inSecond = second.WaitForSound(ToneAt(1000));
    EXPECT_TRUE(inSecond.heard) << inSecond.last << "\n" << high.Stderr();
}

TEST(SoundServerTest, AnEndedSessionLeavesNoServerAndNoSocket) {
    // Process records are taken while the session lives, because its desktop pids are gone once it
    // ends.
    std::vector<ProcessInfo> desktop;
    std::string socket;
    {
        GuiSession session({.sound = true});
        // A client still connected when the session ends.
        PlayTone(session, 550);
        ASSERT_TRUE(session.WaitForSound(ToneAt(550)).heard);
        for (pid_t pid : session.DesktopPids()) {
            const auto process = ReadProcess(pid);
            ASSERT_TRUE(process);
            desktop.push_back(*process);
        }
        socket = session.SoundServerAddress().substr(std::string("unix:").size());
        ASSERT_TRUE(std::filesystem::exists(socket));
    }
    // Requires the sound server to be among the recorded processes, so the checks below cover it.
    const auto server = std::find_if(desktop.begin(), desktop.end(), [](const ProcessInfo& p) {
        return !p.argv.empty() && p.argv.front() == "pulseaudio";
    });
    ASSERT_NE(server, desktop.end());
    for (const ProcessInfo& p : desktop) {
        // Each recorded process is checked by its pid together with its start time.
        EXPECT_TRUE(IsGone(p.pid, p.startTime)) << p.pid;
    }
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(SoundServerTest, ProgramsReachOnlyTheSessionsOwnServerNeverTheUsers) {
    // The user's own server, as a desktop session names it.
    testing_support::ScopedEnv userServer("PULSE_SERVER", "unix:/run/user/1000/pulse/native");
    auto serverOf = [](const GuiSession& session) {
        std::vector<std::string> named;
        for (const std::string& entry : session.Environment()) {
            if (entry.rfind("PULSE_SERVER=", 0) == 0) {
                named.push_back(entry);
            }
        }
        return named;
    };
    GuiSession withSound({.sound = true});
    // Exactly one PULSE_SERVER entry, naming the session's own server.
    EXPECT_EQ(serverOf(withSound),
              (std::vector<std::string>{"PULSE_SERVER=" + withSound.SoundServerAddress()}));
    GuiSession without;
    EXPECT_TRUE(serverOf(without).empty());
    // Recording from a session without sound throws instead of returning silence.
    EXPECT_THROW(without.RecordSound(), std::logic_error);
}

}  // namespace
