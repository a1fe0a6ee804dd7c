#include "launcher/HotkeyText.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::size_t kNameCount = 88;

// Names that are one character (digits, letters) or a prefix and a number ("F1", "Num0") are
// written out in full here so that every name is a literal the table can point into.
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                              "F7", "F8", "F9", "F10", "F11", "F12"};
constexpr std::string_view kNumberPadDigits[] = {"Num0", "Num1", "Num2", "Num3", "Num4",
                                                 "Num5", "Num6", "Num7", "Num8", "Num9"};

constexpr HotkeyKeyName kOtherKeys[] = {
    {"Alt", 18},      {"Ctrl", 17}, {"Shift", 16},  {"Space", 32}, {"PageUp", 33},
    {"PageDown", 34}, {"End", 35},  {"Home", 36},   {"Left", 37},  {"Up", 38},
    {"Right", 39},    {"Down", 40}, {"Insert", 45}, {"Num+", 107}, {"NumDel", 110},
    {"Delete", 46},   {";", 186},   {"+", 187},     {",", 188},    {"-", 189},
    {".", 190},       {"/", 191},   {"`", 192},     {"[", 219},    {"\\", 220},
    {"]", 221},       {"'", 222},   {"Num*", 106},  {"Num-", 109}, {"Num/", 111},
};

constexpr std::array<HotkeyKeyName, kNameCount> BuildTable() {
    std::array<HotkeyKeyName, kNameCount> table{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < kDigits.size(); ++i) {
        table[next++] = {kDigits.substr(i, 1), static_cast<unsigned>('0' + i)};
    }
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
        table[next++] = {kLetters.substr(i, 1), static_cast<unsigned>('A' + i)};
    }
    for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i) {
        table[next++] = {kFunctionKeys[i], static_cast<unsigned>(112 + i)};
    }
    for (std::size_t i = 0; i < std::size(kNumberPadDigits); ++i) {
        table[next++] = {kNumberPadDigits[i], static_cast<unsigned>(96 + i)};
    }
    for (const HotkeyKeyName& key : kOtherKeys) {
        table[next++] = key;
    }
    return table;
}

// Filled at compile time: a name too many or too few fails the build here.
constexpr std::array<HotkeyKeyName, kNameCount> kTable = BuildTable();
static_assert(kTable.back().keyCode != 0);

unsigned ModifierFlag(std::string_view token) {
    if (token == "Alt") {
        return kHotkeyAlt;
    }
    if (token == "Ctrl") {
        return kHotkeyCtrl;
    }
    return token == "Shift" ? kHotkeyShift : 0;
}

}  // namespace

std::span<const HotkeyKeyName> KeyNameTable() {
    return kTable;
}

HotkeyCombination ParseHotkeyText(std::string_view text) {
    HotkeyCombination combination;
    for (std::size_t plus = text.find('+'); plus != std::string_view::npos; plus = text.find('+')) {
        combination.modifiers |= ModifierFlag(text.substr(0, plus));
        text.remove_prefix(plus + 1);
    }
    const auto found = std::ranges::find(kTable, text, &HotkeyKeyName::name);
    if (found != kTable.end()) {
        combination.keyCode = found->keyCode;
    }
    return combination;
}
