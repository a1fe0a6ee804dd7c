#pragma once

#include <functional>
#include <memory>

namespace platform {

// Modifier flags of a system-wide key: those a hotkey text gives.
inline constexpr unsigned kHotkeyModAlt = 1;
inline constexpr unsigned kHotkeyModControl = 2;
inline constexpr unsigned kHotkeyModShift = 4;

// Keys taken for the whole desktop: a registered combination reaches this process whichever
// program has the focus, and no other program sees it. Caps Lock and Num Lock do not matter.
// Everything here runs on the main thread, on the toolkit's X display.
class GlobalHotkeys {
public:
    using Handler = std::function<void(int id)>;

    GlobalHotkeys();
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;
    // Gives every key back.
    ~GlobalHotkeys();

    // Takes virtualKey with exactly the given modifiers (flags above) under id, giving back
    // what id held before, if anything. virtualKey is a code of the hotkey name table: letters,
    // digits, F1 to F12, the number pad (which counts whatever the Num Lock state), the US
    // layout's punctuation keys, the navigation keys, Space, Insert, Delete and Shift, Ctrl
    // and Alt themselves. False, with nothing taken, when the key is not one of those or not on
    // the keyboard, when the flags hold anything else, when another program holds the
    // combination, when another id of this object holds it, or when there is no X display.
    bool Register(int id, unsigned modifiers, unsigned virtualKey);
    // Gives back what id holds; nothing when it holds nothing.
    void Unregister(int id);
    // Sets what runs, on the main thread, with the id of a registered key each time it is
    // pressed; holding a key down calls it once. The handler may register, unregister or
    // destroy this object; an exception it throws is logged.
    void SetHandler(Handler handler);

private:
    struct Grabs;
    std::unique_ptr<Grabs> m_grabs;
};

}  // namespace platform
