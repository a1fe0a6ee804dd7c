#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/KeyRepeat.h"
#include "platform/SignalConnection.h"
#include "platform/desktop/KeyCombination.h"

namespace platform {

// A key combination that one window handles itself. It counts only while that window has the
// keyboard focus (a window embedded in it included, whose keys pass through it), so every
// other program keeps the key. Everything here runs on the main thread.
class WindowHotkey {
public:
    using Handler = std::function<void()>;

    // Watches window's keys; handler runs once per press of the combination (holding the key
    // down calls it once). window must outlive this object or be destroyed with it.
    WindowHotkey(GtkWindow* window, Handler handler);
    WindowHotkey(const WindowHotkey&) = delete;
    WindowHotkey& operator=(const WindowHotkey&) = delete;

    // Watches for virtualKey with exactly the given modifiers (as GlobalHotkeys::Register takes
    // them) from now on, in place of any earlier combination. False, with nothing watched, when
    // the key is not one of the hotkey name table's or not on the keyboard, when the flags hold
    // anything else, or when there is no X display. The window sees the combination's presses
    // no more; the rest of its keys are untouched.
    bool Set(unsigned modifiers, unsigned virtualKey);

private:
    bool OnPress(const GdkEventKey& event);
    bool OnRelease(const GdkEventKey& event);

    Handler m_handler;
    std::optional<KeyCombination> m_keys;
    // The combination went down here and has not come up yet: its release is this window's too.
    bool m_down = false;
    // The keyboard's repeat timing, read with the key; the server's defaults until then.
    KeyRepeat m_repeat{std::chrono::milliseconds(660), std::chrono::milliseconds(40)};
    std::vector<SignalConnection> m_signals;
};

}  // namespace platform
