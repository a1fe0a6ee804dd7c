#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DecimalText.h"
#include "app/StartupMode.h"

namespace {

struct ModeCase {
    const char* line;
    ModeSwitch expectedSwitch;
    std::int32_t frameWnd;  // from the game-host parse
    const char* gameUrl;
};

TEST(StartupModeTest, ClassifiesAndParsesRawLines) {
    const ModeCase cases[] = {
        // shell and shortcut starts
        {"/home/u/.local/share/plexo/qv/orvenna 1", ModeSwitch::None, 0, ""},
        {"/home/u/.local/share/plexo/qv/orvenna", ModeSwitch::None, 0, ""},
        {"", ModeSwitch::None, 0, ""},
        {"-", ModeSwitch::None, 0, ""},
        // hand-off: "-d" first wins even over a trailing "-u"; "-d" alone is still classified
        // as a hand-off switch (start-up then skips it)
        {"-d /home/u/.local/share/plexo/qv/orvenna", ModeSwitch::UpdateHandOff, 0, ""},
        {"-d /path/with blanks/orvenna -u", ModeSwitch::UpdateHandOff, 0, ""},
        {"-d", ModeSwitch::UpdateHandOff, 0, ""},
        {"-D /x", ModeSwitch::None, 0, ""},
        // uninstall confirmation: anything ending in "-u", even a game-host line
        {"\"/opt/orvenna\" -u", ModeSwitch::UninstallConfirmation, 0, ""},
        {"-u", ModeSwitch::UninstallConfirmation, 0, ""},
        {"\"/opt/orvenna\" -frameWnd=77 -gameurl=http://h/play?x=-u",
         ModeSwitch::UninstallConfirmation, 77, "http://h/play?x=-u"},
        // uninstall proper: only with "-u" as the first two characters
        {"-u /home/u/.local/share/plexo/qv/orvenna", ModeSwitch::UninstallProper, 0, ""},
        {"\"/opt/orvenna\" -u /x", ModeSwitch::None, 0, ""},
        {"-U /x", ModeSwitch::None, 0, ""},
        // game-host lines
        {"\"/opt/orvenna\" -frameWnd=4194307 -gameurl=http://127.0.0.1/play_gamecode?svname=%E5",
         ModeSwitch::None, 4194307, "http://127.0.0.1/play_gamecode?svname=%E5"},
        {"\"/opt/orvenna\" -frameWnd=-12 -gameurl=http://h/a", ModeSwitch::None, -12, "http://h/a"},
        {"\"/opt/orvenna\" -frameWnd=0 -gameurl=http://h/a", ModeSwitch::None, 0, "http://h/a"},
        {"\"/opt/orvenna\" -frameWnd=abc -gameurl=http://h/a", ModeSwitch::None, 0, "http://h/a"},
        {"\"/opt/orvenna\" -frameWnd=12x -gameurl=u", ModeSwitch::None, 12, "u"},
        // digits with no blank after them: handle 0, the kept text is the rest of the line
        {"\"/opt/orvenna\" -frameWnd=123", ModeSwitch::None, 0, ""},
        {"x -frameWnd=123-gameurl=http://h", ModeSwitch::None, 0, "http://h"},
        // the URL runs to the end of the line, blanks and further options included
        {"\"/opt/orvenna\" -frameWnd=5 -gameurl=http://h/a b -frameWnd=9 -gameurl=c",
         ModeSwitch::None, 5, "http://h/a b -frameWnd=9 -gameurl=c"},
        // a URL without a handle is ignored by the caller; a handle search is not a token match
        {"\"/opt/orvenna\" -gameurl=http://h/a", ModeSwitch::None, 0, "http://h/a"},
        {"x--frameWnd=8 y", ModeSwitch::None, 8, ""},
        // out-of-range handles saturate instead of wrapping to 0
        {"x -frameWnd=99999999999 y", ModeSwitch::None, 2147483647, ""},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ClassifyModeSwitch(c.line), c.expectedSwitch);
        const GameHostArgs args = ParseGameHostArgs(c.line);
        EXPECT_EQ(args.frameWnd, c.frameWnd);
        EXPECT_EQ(args.gameUrl, c.gameUrl);
    }
}

TEST(StartupModeTest, TakesTheTargetAfterSwitchAndOneSeparator) {
    EXPECT_EQ(TextAfterModeSwitch("-d /home/u/a b/orvenna"), "/home/u/a b/orvenna");
    EXPECT_EQ(TextAfterModeSwitch("-u  /two blanks"), " /two blanks");
    EXPECT_EQ(TextAfterModeSwitch("-d"), "");
    EXPECT_EQ(TextAfterModeSwitch("-d "), "");
    // the separator is one character, even when it takes several bytes
    EXPECT_EQ(TextAfterModeSwitch("-d\xE3\x80\x80/x"), "/x");
}

TEST(DecimalTextTest, ReadsLikeTheProgramsNumericTexts) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"-1", -1},
        {"1001", 1001},
        {"  \t42abc", 42},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"http://x", 0},
        {"1.0.0.9", 1},
        {"10010", 10010},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDecimalInt(c.text), c.value) << c.text;
    }
}

// Records which entry points start-up called.
struct Recorder {
    std::vector<std::string> calls;
    bool guiAvailable = true;
    bool handOffReturns = true;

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
        e.runGameHost = [this](const GameHostArgs& args) {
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
        {"/p/orvenna 1", {"gui", "launcher"}, 0},
        {"-d", {"gui", "launcher"}, 0},  // nothing to hand off: straight to the launcher
        // a failed hand-off falls through to the game-host parse with the same line
        {"-d /t -frameWnd=9 -gameurl=g",
         {"handoff -d /t -frameWnd=9 -gameurl=g", "gui", "host 9 g"},
         3},
        {"-d /t/orvenna", {"handoff -d /t/orvenna", "gui", "launcher"}, 0},
        {"\"/p/orvenna\" -frameWnd=5 -gameurl=http://h/x -u", {"gui", "confirm"}, 0},
        {"-u /p/orvenna", {"uninstall -u /p/orvenna"}, 0},  // needs no display
        {"\"/p/orvenna\" -frameWnd=5 -gameurl=http://h/a b", {"gui", "host 5 http://h/a b"}, 3},
        {"\"/p/orvenna\" -gameurl=http://h/a", {"gui", "launcher"}, 0},
    };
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
    EXPECT_EQ(CPortico_PxApp(noDisplay.EntryPoints()).Run("/p/orvenna 1"), kExitNoDisplay);
    EXPECT_EQ(noDisplay.calls, std::vector<std::string>{"gui"});

    Recorder partial;
    ModeEntryPoints entries = partial.EntryPoints();
    entries.runGameHost = nullptr;
    entries.runUninstallProper = nullptr;
    CPortico_PxApp app(std::move(entries));
    EXPECT_EQ(app.Run("x -frameWnd=5 -gameurl=u"), kExitModeUnavailable);
    EXPECT_EQ(app.Run("-u /p/orvenna"), kExitModeUnavailable);
    EXPECT_TRUE(partial.calls.empty());
}

}  // namespace
