/*
 * Checks how CPortico_PxApp::Run picks a mode from a command line. A Recorder gives it
 * ModeEntryPoints that log each call as a string and return fixed values: 0 from the launcher and
 * 3 from the game host. Each case compares the exact call sequence and the exit code. This pins
 * which entry points run and in what order, including the hand-over attempt before the display is
 * prepared. It also covers the uninstall mode that needs no display and the exit codes for a
 * missing display or a cleared entry point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"

namespace {

// Records which entry points start-up called.
struct Recorder {
    // Each entry point appends exactly one string, so this vector's order is the order start-up
    // made its calls.
    std::vector<std::string> calls;
    // Returned by prepareGui; false makes Run stop with kExitNoDisplay right after the gui call.
    bool guiAvailable = true;
    bool handOffReturns = true;

    // Every lambda captures this, so the Recorder must outlive any app built from these entry
    // points.
    ModeEntryPoints EntryPoints() {
        ModeEntryPoints e;
        e.prepareGui = [this] {
            calls.push_back("gui");
            return guiAvailable;
        };
        e.runLauncher = [this] {
            calls.push_back("launcher");
            return 0;
        };
        e.handOverToNewerBuild = [this](const std::string& line) {
            calls.push_back("newer " + line);
        };
        e.runGameHost = [this](const GameHostArgs& args) {
            // Prints frameWnd as a number and the game address unchanged, so "host 9 g" shows both
            // were parsed from the line.
            calls.push_back("host " + std::to_string(args.frameWnd) + " " + args.gameUrl);
            return 3;
        };
        e.applyHandOff = [this](const std::string& line) { calls.push_back("handoff " + line); };
        e.runUninstallConfirmation = [this] { calls.push_back("confirm"); };
        e.runUninstallProper = [this](const std::string& line) {
            calls.push_back("uninstall " + line);
        };
        return e;
    }
};

TEST(ApplicationTest, RunsTheSelectedModeOnly) {
    const struct {
        const char* line;
        std::vector<std::string> calls;
        int exitCode;
    } cases[] = {
        // only a start in normal mode may hand over to a newer build, before the display
        {"/p/orvenna 1", {"newer /p/orvenna 1", "gui", "launcher"}, 0},
        {"-d", {"newer -d", "gui", "launcher"}, 0},  // nothing to hand off: to the launcher
        // a failed hand-off falls through to the game-host parse with the same line
        {"-d /t -frameWnd=9 -gameurl=g",
         {"handoff -d /t -frameWnd=9 -gameurl=g", "gui", "host 9 g"},
         3},
        {"-d /t/orvenna", {"handoff -d /t/orvenna", "newer -d /t/orvenna", "gui", "launcher"}, 0},
        {"\"/p/orvenna\" -frameWnd=5 -gameurl=http://h/x -u", {"gui", "confirm"}, 0},
        {"-u /p/orvenna", {"uninstall -u /p/orvenna"}, 0},  // needs no display
        {"\"/p/orvenna\" -frameWnd=5 -gameurl=http://h/a b", {"gui", "host 5 http://h/a b"}, 3},
        {"\"/p/orvenna\" -gameurl=http://h/a",
         {"newer \"/p/orvenna\" -gameurl=http://h/a", "gui", "launcher"},
         0},
    };
    // A fresh Recorder and app per case keep calls from leaking between cases, and SCOPED_TRACE
    // tags each failure with its command line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder recorder;
        CPortico_PxApp app(recorder.EntryPoints());
        EXPECT_EQ(app.Run(c.line), c.exitCode);
        EXPECT_EQ(recorder.calls, c.calls);
    }
}

TEST(ApplicationTest, EndsWithoutADisplayOrAMissingMode) {
    Recorder noDisplay;
    noDisplay.guiAvailable = false;
    // Even without a display, start-up tries the hand-over to a newer build first, then stops
    // after the gui check.
    EXPECT_EQ(CPortico_PxApp(noDisplay.EntryPoints()).Run("/p/orvenna 1"), kExitNoDisplay);
    EXPECT_EQ(noDisplay.calls, (std::vector<std::string>{"newer /p/orvenna 1", "gui"}));

    Recorder partial;
    ModeEntryPoints entries = partial.EntryPoints();
    // With these two entry points cleared, their modes end with kExitModeUnavailable before any
    // entry point runs, not even prepareGui.
    entries.runGameHost = nullptr;
    entries.runUninstallProper = nullptr;
    CPortico_PxApp app(std::move(entries));
    EXPECT_EQ(app.Run("x -frameWnd=5 -gameurl=u"), kExitModeUnavailable);
    EXPECT_EQ(app.Run("-u /p/orvenna"), kExitModeUnavailable);
    EXPECT_TRUE(partial.calls.empty());
}

}  // namespace
