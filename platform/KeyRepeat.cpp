#include "platform/KeyRepeat.h"

namespace platform {
namespace {

// The server starts a repeat when its timer fires: never before its time, and later on a busy
// server.
constexpr std::chrono::milliseconds kEarly{5};
constexpr std::chrono::milliseconds kLate{150};

}  // namespace

bool KeyRepeat::IsRepeat(std::uint32_t time) {
    const std::chrono::milliseconds gap{static_cast<std::uint32_t>(time - m_last)};
    const std::chrono::milliseconds due = m_repeating ? m_interval : m_delay;
    const bool repeat = m_down && gap + kEarly >= due && gap <= due + kLate;
    m_down = true;
    m_repeating = repeat;
    m_last = time;
    return repeat;
}

}  // namespace platform
