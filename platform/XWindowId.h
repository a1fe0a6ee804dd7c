#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>

namespace platform {

// The id of an X window: the address window messages go to and embedding uses. X ids fit in 32
// bits (29 in practice), so one travels whole as a 32-bit message value or a command-line
// number. A type of its own so that a window id is never taken for a process id, a message
// value or any other number: it is made only explicitly, from a 32-bit unsigned value.
class XWindowId {
public:
    // No window (X's None).
    constexpr XWindowId() = default;
    constexpr explicit XWindowId(std::uint32_t id) : m_id(id) {}
    // Any other integer (a pid, a signed message value, X's own 64-bit Window) says by a cast
    // that it is a window id.
    template <std::integral T>
    requires(!std::same_as<T, std::uint32_t>) explicit XWindowId(T) = delete;

    // The id as a number, for a command line, a message value, a log line or Xlib.
    constexpr std::uint32_t Value() const { return m_id; }
    // Decimal, as a command line or a log line writes it.
    std::string ToString() const { return std::to_string(m_id); }

    constexpr bool IsNone() const { return m_id == 0; }
    constexpr explicit operator bool() const { return m_id != 0; }

    friend constexpr auto operator<=>(XWindowId, XWindowId) = default;

private:
    std::uint32_t m_id = 0;
};

}  // namespace platform
