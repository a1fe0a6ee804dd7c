#include <gtest/gtest.h>

#include <map>
#include <string>

#include "launcher/HotkeyText.h"

namespace {

TEST(HotkeyTextTest, ReadsModifiersBeforeTheLastPlusAndLooksTheRestUp) {
    const struct {
        const char* text;
        unsigned modifiers;
        unsigned keyCode;
    } cases[] = {
        // the settings' defaults and the usual forms
        {"F10", 0, 121},
        {"F11", 0, 122},
        {"Ctrl+Shift+A", 6, 65},
        {"Alt+Num5", 1, 101},
        {"Ctrl+Alt+Shift+Delete", 7, 46},
        {"Shift+Ctrl+Alt+F1", 7, 112},
        // the text read when the settings have no key: the bare digit
        {"0", 0, 48},
        // a modifier named twice is one flag
        {"Ctrl+Ctrl+Z", 2, 90},
        // a modifier name in the last place is the key
        {"Ctrl+Alt", 2, 18},
        {"Alt", 0, 18},
        {"Shift+Ctrl", 4, 17},
        {"Alt+Shift", 1, 16},
        // names are case-sensitive, for modifiers and keys alike
        {"ctrl+A", 0, 65},
        {"CTRL+A", 0, 65},
        {"Shift+a", 4, 0},
        {"f10", 0, 0},
        {"num5", 0, 0},
        {"space", 0, 0},
        // nothing is trimmed
        {"Ctrl + A", 0, 0},
        {"Ctrl+ A", 2, 0},
        {" F10", 0, 0},
        {"F10 ", 0, 0},
        // tokens that are no modifier names are dropped, the empty one included
        {"Win+A", 0, 65},
        {"+A", 0, 65},
        {"Ctrl++A", 2, 65},
        {"Foo+Ctrl+Bar+B", 2, 66},
        // "+" always separates, so "+" and "Num+" cannot be named; a trailing "+" leaves no key
        {"+", 0, 0},
        {"Num+", 0, 0},
        {"Ctrl++", 2, 0},
        {"Ctrl+", 2, 0},
        {"Alt+Num+", 1, 0},
        // no key at all, or one that is not in the table
        {"", 0, 0},
        {"F13", 0, 0},
        {"F0", 0, 0},
        {"Num10", 0, 0},
        {"AB", 0, 0},
        {"Escape", 0, 0},
        // the punctuation names, one character each
        {"Ctrl+\\", 2, 220},
        {"Alt+`", 1, 192},
        {"Shift+'", 4, 222},
        {"Ctrl+-", 2, 189},
        {"Num-", 0, 109},
        {"Num*", 0, 106},
        {"Num/", 0, 111},
        {"NumDel", 0, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HotkeyCombination parsed = ParseHotkeyText(c.text);
        EXPECT_EQ(parsed.modifiers, c.modifiers);
        EXPECT_EQ(parsed.keyCode, c.keyCode);
    }
    // a NUL is a character like any other, not the end of the text
    const std::string withNul("Ctrl+A\0", 7);
    EXPECT_EQ(ParseHotkeyText(withNul), (HotkeyCombination{2, 0}));
}

TEST(HotkeyTextTest, TheTableHoldsTheEightyEightNamesWithTheirCodes) {
    std::map<std::string, unsigned> expected;
    for (char digit = '0'; digit <= '9'; ++digit) {
        expected[std::string(1, digit)] = static_cast<unsigned>(digit);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        expected[std::string(1, letter)] = static_cast<unsigned>(letter);
    }
    for (unsigned n = 1; n <= 12; ++n) {
        expected["F" + std::to_string(n)] = 111 + n;
    }
    for (unsigned n = 0; n <= 9; ++n) {
        expected["Num" + std::to_string(n)] = 96 + n;
    }
    const std::map<std::string, unsigned> others = {
        {"Alt", 18},      {"Ctrl", 17},  {"Shift", 16},  {"Space", 32},   {"PageUp", 33},
        {"PageDown", 34}, {"End", 35},   {"Home", 36},   {"Left", 37},    {"Up", 38},
        {"Right", 39},    {"Down", 40},  {"Insert", 45}, {"Delete", 46},  {";", 186},
        {"+", 187},       {",", 188},    {"-", 189},     {".", 190},      {"/", 191},
        {"`", 192},       {"[", 219},    {"\\", 220},    {"]", 221},      {"'", 222},
        {"Num*", 106},    {"Num+", 107}, {"Num-", 109},  {"NumDel", 110}, {"Num/", 111},
    };
    expected.insert(others.begin(), others.end());
    ASSERT_EQ(expected.size(), 88u);

    std::map<std::string, unsigned> actual;
    for (const HotkeyKeyName& key : KeyNameTable()) {
        EXPECT_TRUE(actual.emplace(std::string(key.name), key.keyCode).second)
            << "named twice: " << key.name;
    }
    EXPECT_EQ(KeyNameTable().size(), 88u);
    EXPECT_EQ(actual, expected);

    // every name but the two that contain "+" is reachable as a text of its own
    for (const auto& [name, code] : expected) {
        if (name.find('+') == std::string::npos) {
            EXPECT_EQ(ParseHotkeyText(name), (HotkeyCombination{0, code})) << name;
        }
    }
}

}  // namespace
