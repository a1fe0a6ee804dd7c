#include "platform/desktop/KeyCombination.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/VirtualKeys.h"
#include "platform/desktop/GlobalHotkeys.h"

namespace platform {
namespace {

// A virtual-key code and the keysyms it stands for, as a US keyboard labels its keys; the first
// one the keyboard has wins. The grab is on the key, so every symbol the key carries counts.
struct KeyKeysyms {
    unsigned virtualKey;
    std::array<KeySym, 2> keysyms;  // NoSymbol where there is no second one
};

constexpr KeyKeysyms kKeysyms[] = {
    {vk::kShift, {XK_Shift_L}},
    {vk::kControl, {XK_Control_L}},
    {vk::kAlt, {XK_Alt_L}},
    {vk::kSpace, {XK_space}},
    {vk::kPageUp, {XK_Prior}},
    {vk::kPageDown, {XK_Next}},
    {vk::kEnd, {XK_End}},
    {vk::kHome, {XK_Home}},
    {vk::kLeft, {XK_Left}},
    {vk::kUp, {XK_Up}},
    {vk::kRight, {XK_Right}},
    {vk::kDown, {XK_Down}},
    {vk::kInsert, {XK_Insert}},
    {vk::kDelete, {XK_Delete}},
    {vk::kMultiply, {XK_KP_Multiply}},
    {vk::kAdd, {XK_KP_Add}},
    {vk::kSubtract, {XK_KP_Subtract}},
    // The number pad's "Del ." key: KP_Delete without Num Lock, KP_Decimal (or a comma) with it.
    // KP_Decimal alone is also the first symbol of a key few keyboards have (the evdev key 129),
    // which the search would find first.
    {vk::kDecimal, {XK_KP_Delete, XK_KP_Decimal}},
    {vk::kDivide, {XK_KP_Divide}},
    {vk::kSemicolon, {XK_semicolon}},
    {vk::kEquals, {XK_equal}},
    {vk::kComma, {XK_comma}},
    {vk::kMinus, {XK_minus}},
    {vk::kPeriod, {XK_period}},
    {vk::kSlash, {XK_slash}},
    {vk::kGrave, {XK_grave}},
    {vk::kBracketLeft, {XK_bracketleft}},
    {vk::kBackslash, {XK_backslash}},
    {vk::kBracketRight, {XK_bracketright}},
    {vk::kApostrophe, {XK_apostrophe}},
};

// A run of codes whose keysyms run on in the same order.
struct KeyRun {
    unsigned first;
    unsigned last;
    KeySym firstKeysym;
};

constexpr KeyRun kKeyRuns[] = {
    {vk::kA, vk::kZ, XK_a},
    {vk::k0, vk::k9, XK_0},
    {vk::kF1, vk::kF12, XK_F1},
    {vk::kNumPad0, vk::kNumPad9, XK_KP_0},
};

std::vector<KeySym> KeysymsOf(unsigned virtualKey) {
    for (const KeyRun& run : kKeyRuns) {
        if (virtualKey >= run.first && virtualKey <= run.last) {
            return {run.firstKeysym + (virtualKey - run.first)};
        }
    }
    const auto* found = std::ranges::find(kKeysyms, virtualKey, &KeyKeysyms::virtualKey);
    if (found == std::end(kKeysyms)) {
        return {};
    }
    std::vector<KeySym> keysyms;
    for (const KeySym keysym : found->keysyms) {
        if (keysym != NoSymbol) {
            keysyms.push_back(keysym);
        }
    }
    return keysyms;
}

// 0 when the keyboard has no key for it.
KeyCode KeyCodeOf(Display* display, unsigned virtualKey) {
    for (const KeySym keysym : KeysymsOf(virtualKey)) {
        if (const KeyCode keyCode = XKeysymToKeycode(display, keysym); keyCode != 0) {
            return keyCode;
        }
    }
    return 0;
}

std::optional<unsigned> XModifiersOf(unsigned modifiers) {
    if ((modifiers & ~(kHotkeyModAlt | kHotkeyModControl | kHotkeyModShift)) != 0) {
        return std::nullopt;
    }
    unsigned mask = 0;
    mask |= (modifiers & kHotkeyModAlt) != 0 ? Mod1Mask : 0;
    mask |= (modifiers & kHotkeyModControl) != 0 ? ControlMask : 0;
    mask |= (modifiers & kHotkeyModShift) != 0 ? ShiftMask : 0;
    return mask;
}

struct ModifierMapDeleter {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// Num Lock is a modifier like Shift, on whichever of Mod1 to Mod5 the keyboard puts it; 0 when
// the keyboard has none.
unsigned NumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (numLock == 0) {
        return 0;
    }
    std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display));
    if (!map) {
        return 0;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) {
                return 1u << modifier;
            }
        }
    }
    return 0;
}

constexpr unsigned kModifierMasks =
    ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

}  // namespace

bool KeyCombination::Matches(unsigned eventKeyCode, unsigned state) const {
    return eventKeyCode == keyCode && (state & kModifierMasks & ~numLockMask) == modifiers;
}

std::optional<KeyCombination> ResolveKeyCombination(Display* display, unsigned modifiers,
                                                    unsigned virtualKey) {
    const auto xModifiers = XModifiersOf(modifiers);
    const KeyCode keyCode = KeyCodeOf(display, virtualKey);
    if (!xModifiers || keyCode == 0) {
        return std::nullopt;
    }
    return KeyCombination{keyCode, *xModifiers, NumLockMask(display)};
}

}  // namespace platform
