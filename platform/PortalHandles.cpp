/*
 * Builds the portal's predicted Request or Session object paths from checked pieces, and maps a
 * Response code to a PortalResponse.
 */
#include "platform/PortalHandles.h"

#include <algorithm>

namespace platform {
namespace {

// ASCII letters, digits and '_' only, never empty: the characters a D-Bus object path element
// allows.
bool IsPathElement(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

}  // namespace

std::optional<std::string> PortalHandlePath(std::string_view kind, std::string_view uniqueName,
                                            std::string_view token) {
    if (!uniqueName.starts_with(':') || !IsPathElement(kind) || !IsPathElement(token)) {
        return std::nullopt;
    }
    // ":1.42" becomes "1_42": the colon goes, each dot is an underscore.
    std::string sender(uniqueName.substr(1));
    std::ranges::replace(sender, '.', '_');
    // Checked after the rewrite, so ":" alone (empty) or ":1.4-2" (a dash) is refused.
    if (!IsPathElement(sender)) {
        return std::nullopt;
    }
    return "/org/freedesktop/portal/desktop/" + std::string(kind) + "/" + sender + "/" +
           std::string(token);
}

PortalResponse ReadPortalResponse(unsigned code) {
    switch (code) {
        case 0:
            return PortalResponse::Success;
        case 1:
            return PortalResponse::Cancelled;
        case 2:
            return PortalResponse::Ended;
        // Every code above 2 is Unknown.
        default:
            return PortalResponse::Unknown;
    }
}

}  // namespace platform
