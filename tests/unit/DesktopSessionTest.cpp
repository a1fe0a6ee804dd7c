#include <gtest/gtest.h>

#include "platform/DesktopSession.h"

namespace {

TEST(DesktopSessionTest, AWaylandSessionIsNamedByItsTypeOrByItsDisplay) {
    const struct {
        const char* sessionType;
        const char* waylandDisplay;
        bool wayland;
    } cases[] = {
        {"wayland", "wayland-0", true},
        {"wayland", nullptr, true},
        // a session manager that sets no type, the display alone
        {nullptr, "wayland-0", true},
        {"", "wayland-1", true},
        // an X11 session started from a Wayland one still has the compositor below it
        {"x11", "wayland-0", true},
        {"x11", nullptr, false},
        {"tty", nullptr, false},
        {nullptr, nullptr, false},
        // an empty display names none
        {"x11", "", false},
        {nullptr, "", false},
        // the type is matched as systemd writes it
        {"Wayland", nullptr, false},
        {"wayland ", nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsWaylandSession(c.sessionType, c.waylandDisplay), c.wayland)
            << (c.sessionType ? c.sessionType : "(unset)") << " / "
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)");
    }
}

}  // namespace
