#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher/HotkeyText.h"
#include "platform/ShortcutTrigger.h"

namespace {

// From the settings' text, as the launcher reads it, to what the desktop portal is offered.
TEST(ShortcutTriggerTest, TheSettingsTextBecomesTheDesktopsShortcutForm) {
    const struct {
        const char* text;
        std::optional<std::string> trigger;
    } cases[] = {
        // the defaults
        {"F10", "F10"},
        {"F11", "F11"},
        // modifiers in one order whatever the text's; letters by their small keysym
        {"Ctrl+Alt+Z", "CTRL+ALT+z"},
        {"Alt+Ctrl+Z", "CTRL+ALT+z"},
        {"Ctrl+Shift+A", "CTRL+SHIFT+a"},
        {"Shift+Ctrl+Alt+F1", "CTRL+ALT+SHIFT+F1"},
        {"Ctrl+Shift+B", "CTRL+SHIFT+b"},
        {"0", "0"},
        {"Alt+9", "ALT+9"},
        {"F1", "F1"},
        {"F12", "F12"},
        // the number pad
        {"Alt+Num5", "ALT+KP_5"},
        {"Num0", "KP_0"},
        {"Num*", "KP_Multiply"},
        {"Num-", "KP_Subtract"},
        {"Num/", "KP_Divide"},
        {"NumDel", "KP_Decimal"},
        // named keys and punctuation by their keysym names
        {"Space", "space"},
        {"Ctrl+PageUp", "CTRL+Page_Up"},
        {"PageDown", "Page_Down"},
        {"Home", "Home"},
        {"End", "End"},
        {"Insert", "Insert"},
        {"Ctrl+Alt+Delete", "CTRL+ALT+Delete"},
        {"Left", "Left"},
        {"Up", "Up"},
        {"Right", "Right"},
        {"Down", "Down"},
        {";", "semicolon"},
        {",", "comma"},
        {"Ctrl+-", "CTRL+minus"},
        {".", "period"},
        {"/", "slash"},
        {"`", "grave"},
        {"[", "bracketleft"},
        {"\\", "backslash"},
        {"]", "bracketright"},
        {"'", "apostrophe"},
        // a modifier name in the last place is that key
        {"Ctrl+Alt", "CTRL+Alt_L"},
        {"Alt+Shift", "ALT+Shift_L"},
        {"Shift+Ctrl", "SHIFT+Control_L"},
        // no key: nothing to offer
        {"Shift+a", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"", std::nullopt},
        {"Ctrl + A", std::nullopt},
    };
    for (const auto& c : cases) {
        const HotkeyCombination keys = ParseHotkeyText(c.text);
        EXPECT_EQ(platform::ShortcutTrigger(keys.modifiers, keys.keyCode), c.trigger) << c.text;
    }
}

TEST(ShortcutTriggerTest, EveryNameOfTheTableHasAKeysymAndNothingElseDoes) {
    for (const HotkeyKeyName& key : KeyNameTable()) {
        const auto trigger = platform::ShortcutTrigger(0, key.keyCode);
        ASSERT_TRUE(trigger) << key.name;
        // a keysym name is letters, digits and "_" only
        EXPECT_EQ(trigger->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789_"),
                  std::string::npos)
            << key.name << " -> " << *trigger;
    }
    for (const unsigned notAKey : {0u, 8u, 13u, 27u, 108u, 124u, 255u}) {
        EXPECT_FALSE(platform::ShortcutTrigger(0, notAKey)) << notAKey;
    }
    // flags beyond Alt, Ctrl and Shift
    EXPECT_FALSE(platform::ShortcutTrigger(8, 'A'));
}

}  // namespace
