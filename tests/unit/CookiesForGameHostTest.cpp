// Which of the login's cookies the launcher hands to the game host.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/CookiesForGameHost.h"

using platform::SameSitePolicy;
using platform::WebCookie;

namespace {

// The jar holds every kind in a scrambled order. The result keeps the jar's order and leaves out
// only the two cookies with an expiry and the one whose value holds a semicolon.
TEST(CookiesForGameHostTest, EverySessionCookieGoesAndStoredOnesStayWithTheStore) {
    const WebCookie session{.name = "s", .value = "1", .domain = "127.0.0.1"};
    const WebCookie httpOnly{
        .name = "h", .value = "2", .domain = "127.0.0.1", .path = "/game", .httpOnly = true};
    const WebCookie strict{.name = "st",
                           .value = "3",
                           .domain = "login.example.test",
                           .secure = true,
                           .sameSite = SameSitePolicy::Strict};
    const WebCookie forDomain{.name = "d",
                              .value = "4",
                              .domain = "example.test",
                              .hostOnly = false,
                              .sameSite = SameSitePolicy::None};
    // An expiry makes a cookie persistent, and such a cookie is expected to stay out whether the
    // expiry lies in the future or, as on the next line, in the past.
    const WebCookie stored{.name = "p", .value = "5", .domain = "127.0.0.1", .expires = 1893456000};
    const WebCookie expired{.name = "e", .value = "6", .domain = "127.0.0.1", .expires = 1};
    // A ';' in the value would split it inside a Cookie header, so this cookie is expected to be
    // dropped.
    const WebCookie illFormed{.name = "x", .value = "a;b", .domain = "127.0.0.1"};

    const std::vector<WebCookie> jar = {stored,  session, illFormed, httpOnly,
                                        expired, strict,  forDomain};
    EXPECT_EQ(CookiesForGameHost(jar),
              (std::vector<WebCookie>{session, httpOnly, strict, forDomain}));
    // A jar of only persistent cookies yields nothing, and so does an empty jar.
    EXPECT_TRUE(CookiesForGameHost({stored, expired}).empty());
    EXPECT_TRUE(CookiesForGameHost({}).empty());
}

}  // namespace
