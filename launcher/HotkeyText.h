#pragma once

#include <span>
#include <string_view>

// Flags of a hotkey's modifier mask, as the settings file's texts name them.
inline constexpr unsigned kHotkeyAlt = 1;
inline constexpr unsigned kHotkeyCtrl = 2;
inline constexpr unsigned kHotkeyShift = 4;

// One name a hotkey text may end in, and the virtual-key code it stands for.
struct HotkeyKeyName {
    std::string_view name;
    unsigned keyCode;
};

// `KeyNameTable`: the 88 key names, each once, matched exactly and case-sensitively. Letters
// are capitals only; "+" and "Num+" are in it although no text can reach them.
std::span<const HotkeyKeyName> KeyNameTable();

// A hotkey as the settings give it: modifier flags and a virtual-key code, 0 for no key.
struct HotkeyCombination {
    unsigned modifiers = 0;
    unsigned keyCode = 0;

    friend bool operator==(const HotkeyCombination&, const HotkeyCombination&) = default;
};

// Reads "Ctrl+Shift+A" or "F10": every part before the last "+" that is exactly "Alt", "Ctrl"
// or "Shift" adds its flag, any other part is dropped; the part after the last "+" is looked up
// in `KeyNameTable`, and a name that is not there (the empty one, one with a blank, a lower-case
// letter) gives key code 0. Nothing is trimmed. A modifier name in the last place is a key:
// "Ctrl+Alt" is Control with the Alt key (18).
HotkeyCombination ParseHotkeyText(std::string_view text);
