#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // the game host blanks its command line from there on: the address and nothing before it
        const std::string_view line = c.line;
        const auto at = GameUrlOffset(line);
        if (at) {
            EXPECT_EQ(line.substr(*at), c.gameUrl);
            EXPECT_TRUE(line.substr(0, *at).ends_with("-gameurl="));
        } else {
            EXPECT_EQ(c.gameUrl, "");
        }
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

// The launcher writes the line the game host parses: whatever the window and the address,
// the host reads back exactly what was written.
TEST(StartupModeTest, TheGameHostLineParsesBackToItsValues) {
    const struct {
        std::int32_t frameWnd;
        const char* gameUrl;
    } cases[] = {
        {4194307, "http://127.0.0.1:28114/game/play_gamecode.php?token=a&svname=%E9%9D%92"},
        {-2147483647 - 1, "http://h/a b c"},  // a window id with its top bit set
        {1, "http://h/x -frameWnd=9 -gameurl=y"},
    };
    for (const auto& c : cases) {
        const std::string line =
            FormatGameHostLine("/home/u/my games/orvenna", c.frameWnd, c.gameUrl);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind("\"/home/u/my games/orvenna\" -frameWnd=", 0), 0u);
        EXPECT_EQ(ClassifyModeSwitch(line), ModeSwitch::None);
        const GameHostArgs args = ParseGameHostArgs(line);
        EXPECT_EQ(args.frameWnd, c.frameWnd);
        EXPECT_EQ(args.gameUrl, c.gameUrl);
    }
}

}  // namespace
