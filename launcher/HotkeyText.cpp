/*
 * Builds a compile-time table of the 88 key names in five runs: digits, letters, function keys,
 * number-pad digits, and the others listed by hand. ParseHotkeyText splits a text at each '+', ORs
 * the modifier flag of every part but the last into the mask, and looks the last part up in that
 * table. KeyNameTable exposes the same table as a read-only span.
 */
#include "launcher/HotkeyText.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/VirtualKeys.h"

namespace {

// 10 digits + 26 letters + 12 function keys + 10 pad digits + 30 other keys.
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
    {"Alt", vk::kAlt},       {"Ctrl", vk::kControl},   {"Shift", vk::kShift},
    {"Space", vk::kSpace},   {"PageUp", vk::kPageUp},  {"PageDown", vk::kPageDown},
    {"End", vk::kEnd},       {"Home", vk::kHome},      {"Left", vk::kLeft},
    {"Up", vk::kUp},         {"Right", vk::kRight},    {"Down", vk::kDown},
    {"Insert", vk::kInsert}, {"Num+", vk::kAdd},       {"NumDel", vk::kDecimal},
    {"Delete", vk::kDelete}, {";", vk::kSemicolon},    {"+", vk::kEquals},
    {",", vk::kComma},       {"-", vk::kMinus},        {".", vk::kPeriod},
    {"/", vk::kSlash},       {"`", vk::kGrave},        {"[", vk::kBracketLeft},
    {"\\", vk::kBackslash},  {"]", vk::kBracketRight}, {"'", vk::kApostrophe},
    {"Num*", vk::kMultiply}, {"Num-", vk::kSubtract},  {"Num/", vk::kDivide},
};

// The first four runs assume the codes within each run follow one another: the name at position i
// gets the run's first code plus i.
constexpr std::array<HotkeyKeyName, kNameCount> BuildTable() {
    std::array<HotkeyKeyName, kNameCount> table{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < kDigits.size(); ++i) {
        table[next++] = {kDigits.substr(i, 1), static_cast<unsigned>(vk::k0 + i)};
    }
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
        table[next++] = {kLetters.substr(i, 1), static_cast<unsigned>(vk::kA + i)};
    }
    for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i) {
        table[next++] = {kFunctionKeys[i], static_cast<unsigned>(vk::kF1 + i)};
    }
    for (std::size_t i = 0; i < std::size(kNumberPadDigits); ++i) {
        table[next++] = {kNumberPadDigits[i], static_cast<unsigned>(vk::kNumPad0 + i)};
    }
    for (const HotkeyKeyName& key : kOtherKeys) {
        table[next++] = key;
    }
    return table;
}

// Filled at compile time: a name too many or too few fails the build here.
constexpr std::array<HotkeyKeyName, kNameCount> kTable = BuildTable();
// Too many names writes past the array's end, which constant evaluation rejects; too few leaves
// the last entry zero-initialised, which this check catches.
static_assert(kTable.back().keyCode != 0);
// Each run's length must equal the span of its virtual-key codes, from first to last.
static_assert(std::size(kDigits) == vk::k9 - vk::k0 + 1 &&
              std::size(kLetters) == vk::kZ - vk::kA + 1);
static_assert(std::size(kFunctionKeys) == vk::kF12 - vk::kF1 + 1);
static_assert(std::size(kNumberPadDigits) == vk::kNumPad9 - vk::kNumPad0 + 1);

// Any other token, including the empty one, gives 0, so ORing it leaves the mask unchanged.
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

// The span refers to the namespace-level constexpr table, so it stays valid for the whole program.
std::span<const HotkeyKeyName> KeyNameTable() {
    return kTable;
}

HotkeyCombination ParseHotkeyText(std::string_view text) {
    HotkeyCombination combination;
    // Each pass takes the part before the first '+' and removes it together with that '+'.
    // Example: "Ctrl+Shift+A" adds Ctrl, then Shift, and leaves "A". With "Ctrl++", the first pass
    // leaves "+" and the second leaves "", so the lookup fails and the key is 0.
    for (std::size_t plus = text.find('+'); plus != std::string_view::npos; plus = text.find('+')) {
        combination.modifiers |= ModifierFlag(text.substr(0, plus));
        text.remove_prefix(plus + 1);
    }
    // An exact, case-sensitive comparison of the remainder with each name; the first match
    // supplies the code.
    const auto found = std::ranges::find(kTable, text, &HotkeyKeyName::name);
    if (found != kTable.end()) {
        combination.keyCode = found->keyCode;
    }
    return combination;
}
