/*
 * Maps the web engine's permission requests, and the names the page's Permissions API queries,
 * onto PagePermission values, and tells which document made a request. PermissionOf tests the
 * request's GObject type against each known request type in turn. PermissionNamed looks the name
 * up in a small fixed table. RequesterOf returns an address only for pointer lock and an empty
 * string for every other kind.
 */
#include "platform/desktop/PermissionRequests.h"

#include <cstring>

namespace platform {

// The type tests run in order and the first one that matches wins. A request of any type not
// tested here falls through to Other.
PagePermission PermissionOf(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return PagePermission::Notifications;
    }
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        return PagePermission::PointerLock;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return PagePermission::Geolocation;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // A user-media request that asks for a video device counts as Camera, even when it also
        // asks for audio. Only a request with no video device is Microphone.
        return webkit_user_media_permission_is_for_video_device(media) ? PagePermission::Camera
                                                                       : PagePermission::Microphone;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return PagePermission::ClipboardRead;
    }
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
        return PagePermission::MediaKeySystem;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        return PagePermission::DeviceInfo;
    }
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
        return PagePermission::StorageAccess;
    }
    if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
        return PagePermission::MediaPlugins;
    }
    return PagePermission::Other;
}

// The match is exact and case-sensitive. A null name, or any name that is not in the table (such
// as "pointer-lock" or "Camera"), gives Other.
PagePermission PermissionNamed(const char* name) {
    const struct {
        const char* name;
        PagePermission permission;
    } names[] = {
        {"notifications", PagePermission::Notifications},
        {"geolocation", PagePermission::Geolocation},
        {"camera", PagePermission::Camera},
        {"microphone", PagePermission::Microphone},
        {"clipboard-read", PagePermission::ClipboardRead},
        {"storage-access", PagePermission::StorageAccess},
    };
    for (const auto& entry : names) {
        // The null check sits inside the loop, so a null name tests every entry, matches none and
        // ends at Other.
        if (name != nullptr && std::strcmp(name, entry.name) == 0) {
            return entry.permission;
        }
    }
    return PagePermission::Other;
}

std::string RequesterOf(WebKitPermissionRequest* request, WebKitWebView* view) {
    // A notification request reaches us only from a site outside the ones allowed from the
    // start (see AllowNotificationsFrom), and the engine names no frame for the rest: those
    // stay without a requester, which no policy can take for the game's own site.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        return {};
    }
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? uri : "";
}

}  // namespace platform
