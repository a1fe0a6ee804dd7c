#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Tells a held key's repeated presses from new presses by their times on the display server's
// clock (milliseconds, wrapping). Its releases cannot be relied on: the window manager moving
// the focus between two windows can hand a release to a window of another process under the
// pointer, and a key then seen as held for good would swallow every later press. A held key
// repeats first after the keyboard's repeat delay, then once per repeat interval; a press off
// that beat is a new one, held or not.
class KeyRepeat {
public:
    KeyRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval)
        : m_delay(delay), m_interval(interval) {}

    // The key went down at time; true when that is the held key repeating.
    bool IsRepeat(std::uint32_t time);
    // The key came up.
    void Released() { m_down = false; }

private:
    std::chrono::milliseconds m_delay;
    std::chrono::milliseconds m_interval;
    bool m_down = false;
    bool m_repeating = false;  // the last press was a repeat
    std::uint32_t m_last = 0;  // the time of the last press, repeat or not
};

}  // namespace platform
