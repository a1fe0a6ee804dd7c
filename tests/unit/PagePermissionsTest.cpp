/*
 * Checks OriginOf, which reduces an http or https address to lowercase scheme, host and a
 * non-default port, and IsPagePermissionAllowed, which grants only notifications and pointer lock,
 * and only to a requester whose origin equals the game address's origin.
 */
#include "platform/PagePermissions.h"

#include <gtest/gtest.h>

namespace {

using platform::PagePermission;

TEST(PagePermissionsTest, AnOriginIsSchemeHostAndAPortOtherThanTheDefault) {
    const struct {
        const char* address;
        std::optional<std::string> origin;
    } rows[] = {
        {"http://127.0.0.1:28114/game/play_gamecode.php?token=t#x", "http://127.0.0.1:28114"},
        {"HTTP://Game.Example.COM/a", "http://game.example.com"},
        {"http://h:80/", "http://h"},
        {"https://h:443", "https://h"},
        {"https://h:80/", "https://h:80"},
        {"http://h:0080/x", "http://h"},
        {"http://user:secret@h:8080/", "http://h:8080"},
        {"http://[::1]:28114/x", "http://[::1]:28114"},
        {"http://[::1]/", "http://[::1]"},
        {"http://h?x=1", "http://h"},
        {"about:blank", std::nullopt},
        {"data:text/html,<p>x</p>", std::nullopt},
        {"file:///home/p/game.html", std::nullopt},
        {"blob:http://h/7f3c", std::nullopt},
        {"ftp://h/", std::nullopt},
        {"http:///path", std::nullopt},
        {"http://h:99999/", std::nullopt},
        {"http://h:8o/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"", std::nullopt},
        {"127.0.0.1:28114", std::nullopt},
    };
    // Port 0080 reads as 80 and is dropped, userinfo is left out, and 80 stays on https since only
    // each scheme's own default goes. Other schemes, an empty host, port 99999, a letter in the
    // port, an unclosed bracket and an address without a scheme give no origin.
    for (const auto& row : rows) {
        EXPECT_EQ(platform::OriginOf(row.address), row.origin) << row.address;
    }
}

TEST(PagePermissionsTest, OnlyTheGamesOwnSiteGetsNotificationsAndPointerLockAndNothingElse) {
    const char* game = "http://127.0.0.1:28114/game/play_gamecode.php?token=t";
    const struct {
        PagePermission permission;
        const char* requester;
        bool allowed;
    } rows[] = {
        {PagePermission::Notifications, "http://127.0.0.1:28114", true},
        {PagePermission::Notifications, "http://127.0.0.1:28114/game/news.html", true},
        {PagePermission::PointerLock, "http://127.0.0.1:28114/game/play_gamecode.php", true},
        {PagePermission::PointerLock, "HTTP://127.0.0.1:28114/", true},
        // another origin: port, host, scheme
        {PagePermission::Notifications, "http://127.0.0.1:28115", false},
        {PagePermission::Notifications, "http://localhost:28114", false},
        {PagePermission::PointerLock, "https://127.0.0.1:28114", false},
        {PagePermission::Notifications, "http://ads.example.net/frame.html", false},
        // no origin to compare, or none told
        {PagePermission::Notifications, "about:blank", false},
        {PagePermission::PointerLock, "data:text/html,x", false},
        {PagePermission::Notifications, "", false},
        // nothing else, not even for the game's own site
        {PagePermission::Geolocation, "http://127.0.0.1:28114", false},
        {PagePermission::Camera, "http://127.0.0.1:28114", false},
        {PagePermission::Microphone, "http://127.0.0.1:28114", false},
        {PagePermission::ClipboardRead, "http://127.0.0.1:28114", false},
        {PagePermission::MediaKeySystem, "http://127.0.0.1:28114", false},
        {PagePermission::DeviceInfo, "http://127.0.0.1:28114", false},
        {PagePermission::StorageAccess, "http://127.0.0.1:28114", false},
        {PagePermission::MediaPlugins, "http://127.0.0.1:28114", false},
        {PagePermission::Other, "http://127.0.0.1:28114", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::IsPagePermissionAllowed(row.permission, row.requester, game),
                  row.allowed)
            << platform::PermissionName(row.permission) << " " << row.requester;
    }
    // A game address without an origin of its own allows nothing, not even itself.
    EXPECT_FALSE(platform::IsPagePermissionAllowed(PagePermission::Notifications, "about:blank",
                                                   "about:blank"));
    // Two empty addresses are equal strings yet have no origin, so nothing is allowed.
    EXPECT_FALSE(platform::IsPagePermissionAllowed(PagePermission::PointerLock, "", ""));
}

}  // namespace
