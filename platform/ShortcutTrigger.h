#pragma once

#include <optional>
#include <string>

namespace platform {

// A hotkey in the form desktops exchange shortcuts in (their portals' "preferred trigger"):
// the modifiers CTRL, ALT and SHIFT in that order, then the key's keysym name, joined by "+",
// e.g. "CTRL+ALT+z", "F10", "ALT+KP_5". modifiers are the flags of a hotkey text (Alt 1,
// Ctrl 2, Shift 4) and virtualKey a code of the hotkey name table; letters are named by
// their keysym, the small letter, as the key is whatever Shift does to it. nullopt when the
// key is not one of the table's (0 included) or the flags hold anything else.
std::optional<std::string> ShortcutTrigger(unsigned modifiers, unsigned virtualKey);

}  // namespace platform
