/*
 * Decides which page permission requests the game's own site gets, by comparing origins. OriginOf
 * reduces an address to its scheme, lower-cased host and any non-default port, using SplitHostPort
 * and IsPort. IsPagePermissionAllowed grants only notifications and pointer lock, and only when
 * the requester and the game address give the same origin.
 */
#include "platform/PagePermissions.h"

#include <algorithm>
#include <cctype>

#include "platform/TextEncoding.h"

namespace platform {
namespace {

// At most five ASCII digits, so stoul can neither throw nor overflow here; leading zeros pass, so
// "00080" counts as 80.
bool IsPort(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; }) &&
           std::stoul(std::string(text)) <= 65535;
}

// "host[:port]" of an authority, its port split off; a bracketed IPv6 host keeps its colons.
bool SplitHostPort(std::string_view authority, std::string_view& host, std::string_view& port) {
    // Called only with a non-empty authority, so front() is defined. "[::1]:8080" gives host
    // "[::1]" and port "8080", and text after the bracket that does not start with ':' is refused.
    // "example.com:81" splits at the last colon.
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    if (authority.front() == '[') {
        if (bracket == std::string_view::npos) {
            return false;
        }
        host = authority.substr(0, bracket + 1);
        port = bracket + 1 < authority.size() ? authority.substr(bracket + 1) : "";
        if (!port.empty() && port.front() != ':') {
            return false;
        }
        port = port.empty() ? port : port.substr(1);
        return true;
    }
    host = authority.substr(0, colon);
    port = colon == std::string_view::npos ? "" : authority.substr(colon + 1);
    return true;
}

}  // namespace

std::string_view PermissionName(PagePermission permission) {
    switch (permission) {
        case PagePermission::Notifications:
            return "notifications";
        case PagePermission::PointerLock:
            return "pointer lock";
        case PagePermission::Geolocation:
            return "geolocation";
        case PagePermission::Camera:
            return "camera";
        case PagePermission::Microphone:
            return "microphone";
        case PagePermission::ClipboardRead:
            return "clipboard read";
        case PagePermission::MediaKeySystem:
            return "media key system";
        case PagePermission::DeviceInfo:
            return "device info";
        case PagePermission::StorageAccess:
            return "storage access";
        case PagePermission::MediaPlugins:
            return "media plugins";
        case PagePermission::Other:
            // Other, and any value outside the listed ones, falls through to "other".
            break;
    }
    return "other";
}

std::optional<std::string> OriginOf(std::string_view address) {
    const auto schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string scheme = AsciiLower(address.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    std::string_view authority = address.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::string_view host;
    std::string_view port;
    if (authority.empty() || !SplitHostPort(authority, host, port) || host.empty()) {
        return std::nullopt;
    }
    if (!port.empty() && !IsPort(port)) {
        return std::nullopt;
    }
    const unsigned long number = port.empty() ? 0 : std::stoul(std::string(port));
    const unsigned long defaultPort = scheme == "https" ? 443 : 80;
    std::string origin = scheme + "://" + AsciiLower(host);
    if (!port.empty() && number != defaultPort) {
        origin += ":" + std::to_string(number);
    }
    return origin;
}

bool IsPagePermissionAllowed(PagePermission permission, std::string_view requester,
                             std::string_view gameAddress) {
    if (permission != PagePermission::Notifications && permission != PagePermission::PointerLock) {
        return false;
    }
    const std::optional<std::string> gameOrigin = OriginOf(gameAddress);
    // An empty or non-http(s) requester has no origin, so it never equals the engaged game origin;
    // a game address without an origin refuses everything.
    return gameOrigin && OriginOf(requester) == gameOrigin;
}

}  // namespace platform
