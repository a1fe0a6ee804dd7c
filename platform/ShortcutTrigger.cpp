/*
 * Turns a hotkey's modifier flags and key code into a desktop shortcut trigger string. KeyName
 * maps the code to a keysym name, by arithmetic for the runs of letters, digits, function keys and
 * number-pad digits and by table lookup for the rest. ShortcutTrigger then puts the modifier names
 * in front in a fixed order.
 */
#include "platform/ShortcutTrigger.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/VirtualKeys.h"

namespace platform {
namespace {

// Bit values of the hotkey text's modifier flags; any other bit makes ShortcutTrigger give
// nothing.
constexpr unsigned kAlt = 1;
constexpr unsigned kCtrl = 2;
constexpr unsigned kShift = 4;

struct KeysymName {
    unsigned virtualKey;
    std::string_view name;
};

// The keys that are not in a run below, by the keysym a US keyboard gives without Shift. The
// number pad's keys are named by what they give with Num Lock on, as their names say.
constexpr KeysymName kNames[] = {
    {vk::kShift, "Shift_L"},
    {vk::kControl, "Control_L"},
    {vk::kAlt, "Alt_L"},
    {vk::kSpace, "space"},
    {vk::kPageUp, "Page_Up"},
    {vk::kPageDown, "Page_Down"},
    {vk::kEnd, "End"},
    {vk::kHome, "Home"},
    {vk::kLeft, "Left"},
    {vk::kUp, "Up"},
    {vk::kRight, "Right"},
    {vk::kDown, "Down"},
    {vk::kInsert, "Insert"},
    {vk::kDelete, "Delete"},
    {vk::kMultiply, "KP_Multiply"},
    {vk::kAdd, "KP_Add"},
    {vk::kSubtract, "KP_Subtract"},
    {vk::kDecimal, "KP_Decimal"},
    {vk::kDivide, "KP_Divide"},
    {vk::kSemicolon, "semicolon"},
    {vk::kEquals, "equal"},
    {vk::kComma, "comma"},
    {vk::kMinus, "minus"},
    {vk::kPeriod, "period"},
    {vk::kSlash, "slash"},
    {vk::kGrave, "grave"},
    {vk::kBracketLeft, "bracketleft"},
    {vk::kBackslash, "backslash"},
    {vk::kBracketRight, "bracketright"},
    {vk::kApostrophe, "apostrophe"},
};

std::optional<std::string> KeyName(unsigned virtualKey) {
    if (virtualKey >= vk::kA && virtualKey <= vk::kZ) {
        // Letters are named in lower case: vk::kA + 25 gives "z".
        return std::string(1, static_cast<char>('a' + (virtualKey - vk::kA)));
    }
    if (virtualKey >= vk::k0 && virtualKey <= vk::k9) {
        // The code value itself is taken as the digit character.
        return std::string(1, static_cast<char>(virtualKey));
    }
    if (virtualKey >= vk::kF1 && virtualKey <= vk::kF12) {
        // vk::kF1 + 4 gives "F5"; number-pad digits likewise give "KP_0" to "KP_9".
        return "F" + std::to_string(virtualKey - vk::kF1 + 1);
    }
    if (virtualKey >= vk::kNumPad0 && virtualKey <= vk::kNumPad9) {
        return "KP_" + std::to_string(virtualKey - vk::kNumPad0);
    }
    // Keys outside the runs and the table, 0 included, have no name.
    const auto* found = std::ranges::find(kNames, virtualKey, &KeysymName::virtualKey);
    if (found == std::end(kNames)) {
        return std::nullopt;
    }
    return std::string(found->name);
}

}  // namespace

std::optional<std::string> ShortcutTrigger(unsigned modifiers, unsigned virtualKey) {
    if ((modifiers & ~(kAlt | kCtrl | kShift)) != 0) {
        return std::nullopt;
    }
    const auto key = KeyName(virtualKey);
    if (!key) {
        return std::nullopt;
    }
    std::string trigger;
    // The order of this list, not the bits' values, puts CTRL before ALT before SHIFT: modifiers 3
    // with the Z key give "CTRL+ALT+z".
    for (const auto& [flag, name] :
         {std::pair{kCtrl, "CTRL+"}, std::pair{kAlt, "ALT+"}, std::pair{kShift, "SHIFT+"}}) {
        if ((modifiers & flag) != 0) {
            trigger += name;
        }
    }
    return trigger + *key;
}

}  // namespace platform
