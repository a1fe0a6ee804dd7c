// The text of the desktop entries the program writes, and the names they are written under.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "setup/DesktopEntry.h"

namespace {

TEST(DesktopEntryTest, QuotesTheTargetAndOnlyTheArgumentsThatNeedIt) {
    // The expected texts are as they stand in the file: first the command-line quoting, then
    // the string-value escapes, which double every backslash the quoting wrote.
    const struct {
        const char* target;
        const char* arguments;
        // The Exec value as it stands in the file, after both escaping layers; a real tab or
        // newline in the target comes out as the two-character escape.
        const char* exec;
    } cases[] = {
        {"/home/u/.local/share/plexo/qv/orvenna", "1",
         R"("/home/u/.local/share/plexo/qv/orvenna" 1)"},
        {"/home/u/my games/orvenna", "-u", R"("/home/u/my games/orvenna" -u)"},
        {"/home/u/\"q\"/orvenna", "1", R"("/home/u/\\"q\\"/orvenna" 1)"},
        {"/home/u/$HOME/orvenna", "1", R"("/home/u/\\$HOME/orvenna" 1)"},
        {"/home/u/`id`/orvenna", "1", R"("/home/u/\\`id\\`/orvenna" 1)"},
        {"/home/u/back\\slash/orvenna", "1", R"("/home/u/back\\\\slash/orvenna" 1)"},
        {"/home/u/100%/orvenna", "1", R"("/home/u/100%%/orvenna" 1)"},
        {"/home/u/%u %f/orvenna", "1", R"("/home/u/%%u %%f/orvenna" 1)"},
        {"/home/u/it's/orvenna", "1", R"("/home/u/it's/orvenna" 1)"},
        {"/home/用户/游戏 中心/卸载", "-u", R"("/home/用户/游戏 中心/卸载" -u)"},
        {"/home/u/a;b&c|d<e>f~g*h?i#j(k)/orvenna", "1",
         R"("/home/u/a;b&c|d<e>f~g*h?i#j(k)/orvenna" 1)"},
        {"/home/u/tab\there/new\nline", "1", R"("/home/u/tab\there/new\nline" 1)"},
        {"/home/u/a=b/orvenna", "1", R"("/home/u/a=b/orvenna" 1)"},
        // arguments: split at blanks, each word quoted only when it must be
        {"/p/orvenna", "", R"("/p/orvenna")"},
        {"/p/orvenna", "  -u   1 ", R"("/p/orvenna" -u 1)"},
        {"/p/orvenna", "50% x=y", R"("/p/orvenna" 50%% x=y)"},
        {"/p/orvenna", "$HOME it's ~ a;b", R"("/p/orvenna" "\\$HOME" "it's" "~" "a;b")"},
        {"/p/orvenna", "back\\slash \"q\" `c`",
         R"("/p/orvenna" "back\\\\slash" "\\"q\\"" "\\`c\\`")"},
        {"/p/orvenna", "中文", R"("/p/orvenna" 中文)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " | " + c.arguments);
        // Every case here must succeed; the refused texts are covered in the next test.
        EXPECT_EQ(FormatDesktopExec(c.target, c.arguments), std::optional<std::string>(c.exec));
    }
}

// Refusal is std::nullopt. It is given for an empty target or name, for a control character such
// as 0x01, 0x02, 0x7f or escape, and for bytes that are not valid UTF-8, in the target, the
// arguments, the name or the icon path alike.
TEST(DesktopEntryTest, RefusesTextsNoEntryCanCarry) {
    EXPECT_EQ(FormatDesktopExec("", "1"), std::nullopt);
    EXPECT_EQ(FormatDesktopExec("/p/a\x01z", "1"), std::nullopt);
    EXPECT_EQ(FormatDesktopExec("/p/a\x7fz", "1"), std::nullopt);
    EXPECT_EQ(FormatDesktopExec("/p/\xff\xfe/orvenna", "1"), std::nullopt) << "not UTF-8";
    EXPECT_EQ(FormatDesktopExec("/p/orvenna", "\x1b[0m"), std::nullopt);
    EXPECT_EQ(FormatDesktopEntry("", "/p/orvenna", "1", "/p/res/orvenna.png"), std::nullopt);
    EXPECT_EQ(FormatDesktopEntry("a\x02", "/p/orvenna", "1", "/p/res/orvenna.png"), std::nullopt);
    EXPECT_EQ(FormatDesktopEntry("a", "/p/orvenna", "1", "/p/\xc3/res/orvenna.png"), std::nullopt);
}

TEST(DesktopEntryTest, WritesOneApplicationEntryWithTheIconBesideTheTarget) {
    const std::string target = "/home/u/.local/share/plexo/qv/orvenna";
    // The icon is taken from the res folder inside the folder that holds the target: orvenna.png
    // for the game and uninstall.ico for the uninstall entry.
    EXPECT_EQ(ShortcutIconFor(target, false), "/home/u/.local/share/plexo/qv/res/orvenna.png");
    EXPECT_EQ(ShortcutIconFor(target, true), "/home/u/.local/share/plexo/qv/res/uninstall.ico");
    // The entry has a fixed line order of Version, Type, Name, Exec, Icon, Terminal and
    // Categories, each line ending in \n, and the non-ASCII name goes through unchanged.
    EXPECT_EQ(FormatDesktopEntry("卸载-Orvenna", target, "-u", ShortcutIconFor(target, true)),
              std::optional<std::string>("[Desktop Entry]\n"
                                         "Version=1.4\n"
                                         "Type=Application\n"
                                         "Name=卸载-Orvenna\n"
                                         "Exec=\"/home/u/.local/share/plexo/qv/orvenna\" -u\n"
                                         "Icon=/home/u/.local/share/plexo/qv/res/uninstall.ico\n"
                                         "Terminal=false\n"
                                         "Categories=Game;\n"));

    // the name and the icon are string values too: no quoting, but the escapes apply, and a
    // leading blank would otherwise be lost after "="
    const auto odd = FormatDesktopEntry(" a\\b\tc", "/x/100%/o", "1", "/x/100%/res/o\\n.png");
    ASSERT_TRUE(odd);
    EXPECT_NE(odd->find("\nName=\\sa\\\\b\\tc\n"), std::string::npos) << *odd;
    // In the icon path the % stays single, since doubling % belongs only to Exec, but the
    // backslash is still doubled.
    EXPECT_NE(odd->find("\nIcon=/x/100%/res/o\\\\n.png\n"), std::string::npos) << *odd;
}

TEST(DesktopEntryTest, TheProgramsEntriesHaveFixedNames) {
    // The three file names are constants, and two of them hold non-ASCII characters, so they are
    // compared as UTF-8 bytes.
    EXPECT_EQ(GetDesktopShortcutName(), "Valdoro《Orvenna》.desktop");
    EXPECT_EQ(GetPlayShortcutName(), "Orvenna.desktop");
    EXPECT_EQ(GetUninstallShortcutName(), "卸载-Orvenna.desktop");
}

}  // namespace
