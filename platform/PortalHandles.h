#pragma once

#include <optional>
#include <string>
#include <string_view>

// The desktop portal's conventions for the objects a call creates: a call that answers later
// makes a Request object, and a session a Session object, at paths a client can work out
// before it calls, from its own connection's unique name and a token it chooses. A client
// listens for the Request's answer there before calling, so that no answer comes too early to
// be heard.

namespace platform {

// The path of the Request object (kind "request") or Session object (kind "session") that the
// portal makes for the connection with uniqueName (e.g. ":1.42") and token:
// /org/freedesktop/portal/desktop/<kind>/1_42/<token>. nullopt when uniqueName is not a
// unique name or token is not a path element (letters, digits and "_" only, not empty).
std::optional<std::string> PortalHandlePath(std::string_view kind, std::string_view uniqueName,
                                            std::string_view token);

// What the number a Request's Response signal carries means.
enum class PortalResponse {
    Success,    // 0
    Cancelled,  // 1: the player said no
    Ended,      // 2: the interaction ended some other way
    Unknown,    // anything else
};
PortalResponse ReadPortalResponse(unsigned code);

}  // namespace platform
