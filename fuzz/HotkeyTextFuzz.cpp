// Hotkey texts from the settings file: the modifier flags and the key code must be exactly what
// the parts of the text name, and a combination written back as text must read the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "launcher/HotkeyText.h"

namespace {

// The text of a combination as the settings write it: modifiers, then the key's name.
std::string Written(unsigned modifiers, std::string_view keyName) {
    std::string text;
    if (modifiers & kHotkeyCtrl) {
        text += "Ctrl+";
    }
    if (modifiers & kHotkeyAlt) {
        text += "Alt+";
    }
    if (modifiers & kHotkeyShift) {
        text += "Shift+";
    }
    return text + std::string(keyName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    const HotkeyCombination combination = ParseHotkeyText(text);

    unsigned modifiers = 0;
    std::string_view rest = text;
    for (auto plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
        const std::string_view part = rest.substr(0, plus);
        modifiers |= part == "Alt" ? kHotkeyAlt : part == "Ctrl" ? kHotkeyCtrl
                                              : part == "Shift" ? kHotkeyShift : 0;
        rest.remove_prefix(plus + 1);
    }
    unsigned keyCode = 0;
    for (const HotkeyKeyName& key : KeyNameTable()) {
        if (key.name == rest) {
            keyCode = key.keyCode;
        }
    }
    FUZZ_CHECK(combination.modifiers == modifiers, fuzz::Shown(text));
    FUZZ_CHECK(combination.keyCode == keyCode, fuzz::Shown(text));

    // Round trip: the combination written as text (key names without "+", the ones a text
    // can reach) reads back the same.
    if (keyCode != 0 && rest.find('+') == std::string_view::npos) {
        const std::string again = Written(modifiers, rest);
        FUZZ_CHECK(ParseHotkeyText(again) == combination, again);
    }
    // Any modifier mask with the key named by the input's first byte.
    if (size > 0) {
        const auto table = KeyNameTable();
        const HotkeyKeyName& key = table[data[0] % table.size()];
        if (key.name.find('+') == std::string_view::npos) {
            const unsigned mask = (size > 1 ? data[1] : 0) & 7u;
            const std::string written = Written(mask, key.name);
            const HotkeyCombination expected{mask, key.keyCode};
            FUZZ_CHECK(ParseHotkeyText(written) == expected, written);
        }
    }
    return 0;
}
