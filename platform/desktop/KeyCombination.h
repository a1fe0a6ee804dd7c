#pragma once

#include <optional>

// Xlib stays out of this header: its macros (None, Bool, Status, ...) would leak.
struct _XDisplay;

namespace platform {

// A key with exact modifiers as this keyboard's X server names it: what a grab takes and what
// a key event is compared with.
struct KeyCombination {
    unsigned keyCode = 0;
    unsigned modifiers = 0;    // X modifier mask: Shift, Control and Mod1 (Alt) only
    unsigned numLockMask = 0;  // Num Lock's modifier as the keyboard had it; 0 without one

    // Whether a key event of keyCode with the X modifier state is this combination: the same
    // key and exactly these modifiers, whatever the state of Caps Lock and Num Lock.
    bool Matches(unsigned eventKeyCode, unsigned state) const;
};

// The combination of virtualKey (a code of the hotkey name table) with modifiers (the
// kHotkeyMod flags of GlobalHotkeys.h) on display's keyboard. nullopt when the key is not one
// the table knows or not on the keyboard, or when the flags hold anything else.
std::optional<KeyCombination> ResolveKeyCombination(_XDisplay* display, unsigned modifiers,
                                                    unsigned virtualKey);

}  // namespace platform
