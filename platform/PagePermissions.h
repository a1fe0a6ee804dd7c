#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a page may ask the person playing to allow.
enum class PagePermission {
    Notifications,  // desktop notifications
    PointerLock,    // the mouse pointer captured by the page (first-person and strategy games)
    Geolocation,
    Camera,
    Microphone,
    ClipboardRead,   // the page reading the clipboard through script, without a paste
    MediaKeySystem,  // protected media
    DeviceInfo,      // the names of cameras and microphones
    StorageAccess,   // a frame of another site asking for its own cookies
    MediaPlugins,    // installing a missing media decoder
    Other,           // anything the engine adds later
};

// A short English name of permission, for debug lines ("notifications", "pointer lock", ...).
std::string_view PermissionName(PagePermission permission);

// The origin of an absolute http(s) address as browsers compare them: "scheme://host" with
// ":port" only when it is not the scheme's default, scheme and host in lower case, user
// names, paths, queries and fragments left out. Nothing for anything else (about:, data:,
// file:, blob: and other addresses without an origin of their own, or text that is no address),
// so that such a page never matches another.
std::optional<std::string> OriginOf(std::string_view address);

// Whether a request of a page is allowed. requester is the address (or the origin) of the
// document that asks, empty when the engine does not tell. Only the game's own site (the origin
// of the game address) gets anything, and only what a game needs of it, its desktop
// notifications and its pointer lock; every other request, and every request of an unknown
// origin, is refused.
bool IsPagePermissionAllowed(PagePermission permission, std::string_view requester,
                             std::string_view gameAddress);

}  // namespace platform
