// The X window id type: nothing turns into a window id, or out of one, without being asked.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <type_traits>

#include "platform/XWindowId.h"

using platform::XWindowId;

namespace {

// A pid, a signed message value or Xlib's long-sized Window is no window id until cast.
static_assert(!std::is_constructible_v<XWindowId, pid_t>);
static_assert(!std::is_constructible_v<XWindowId, std::int32_t>);
static_assert(!std::is_constructible_v<XWindowId, unsigned long>);
static_assert(!std::is_convertible_v<std::uint32_t, XWindowId>);
static_assert(std::is_constructible_v<XWindowId, std::uint32_t>);
// and an id is no number, nor a bool, without asking
static_assert(!std::is_convertible_v<XWindowId, std::uint32_t>);
static_assert(!std::is_convertible_v<XWindowId, bool>);

TEST(XWindowIdTest, NoneAndIdsAreToldApartAndWrittenAsUnsignedDecimals) {
    const struct {
        XWindowId id;
        bool none;
        const char* text;
    } cases[] = {
        {XWindowId(), true, "0"},
        {XWindowId(0u), true, "0"},
        {XWindowId(0x00a00007u), false, "10485767"},
        {XWindowId(0xffffffffu), false, "4294967295"},  // never negative, as a signed long was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.id.IsNone(), c.none);
        EXPECT_EQ(static_cast<bool>(c.id), !c.none);
        EXPECT_EQ(c.id.ToString(), c.text);
    }
    EXPECT_EQ(XWindowId(), XWindowId(0u));
    EXPECT_NE(XWindowId(0x400001u), XWindowId(0x400002u));
    EXPECT_LT(XWindowId(0x400001u), XWindowId(0x400002u));
}

}  // namespace
