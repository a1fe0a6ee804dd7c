/*
 * Checks the two pure helpers behind desktop portal calls: the object path built from a kind, the
 * caller's unique bus name and a token, and the reading of a portal's response number as a
 * PortalResponse.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PortalHandles.h"

namespace {

using platform::PortalResponse;

// The unique name loses its leading colon and its dots become underscores, so ":12.3456" becomes
// "12_3456". A name without that colon or with nothing after it, and a token that is empty or
// holds "/", "-" or ".", give no path.
TEST(PortalHandlesTest, ARequestOrSessionPathIsTheSendersNameAndTheToken) {
    const struct {
        const char* kind;
        const char* uniqueName;
        const char* token;
        std::optional<std::string> path;
    } cases[] = {
        {"request", ":1.42", "orvenna_3", "/org/freedesktop/portal/desktop/request/1_42/orvenna_3"},
        {"session", ":1.42", "orvenna_3", "/org/freedesktop/portal/desktop/session/1_42/orvenna_3"},
        {"request", ":12.3456", "t", "/org/freedesktop/portal/desktop/request/12_3456/t"},
        // a well-known name is not whom the portal sees calling
        {"request", "org.example.App", "t", std::nullopt},
        {"request", "", "t", std::nullopt},
        {"request", ":", "t", std::nullopt},
        // a token must be one path element
        {"request", ":1.42", "", std::nullopt},
        {"request", ":1.42", "a/b", std::nullopt},
        {"request", ":1.42", "a-b", std::nullopt},
        {"request", ":1.42", "a.b", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PortalHandlePath(c.kind, c.uniqueName, c.token), c.path)
            << c.kind << " " << c.uniqueName << " " << c.token;
    }
}

// Only 0, 1 and 2 have a meaning; any other number, up to the largest 32-bit value, reads as
// Unknown.
TEST(PortalHandlesTest, TheResponseNumberSaysWhetherTheCallWasGranted) {
    EXPECT_EQ(platform::ReadPortalResponse(0), PortalResponse::Success);
    EXPECT_EQ(platform::ReadPortalResponse(1), PortalResponse::Cancelled);
    EXPECT_EQ(platform::ReadPortalResponse(2), PortalResponse::Ended);
    EXPECT_EQ(platform::ReadPortalResponse(3), PortalResponse::Unknown);
    EXPECT_EQ(platform::ReadPortalResponse(0xffffffffu), PortalResponse::Unknown);
}

}  // namespace
