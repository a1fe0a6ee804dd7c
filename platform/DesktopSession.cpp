#include "platform/DesktopSession.h"

#include <cstdlib>
#include <string_view>

namespace platform {

bool IsWaylandSession(const char* sessionType, const char* waylandDisplay) {
    // The program itself runs on X11 even here (the toolkit is told so): only the session's
    // own variables say what lies below XWayland.
    const bool waylandType = sessionType != nullptr && std::string_view(sessionType) == "wayland";
    const bool display = waylandDisplay != nullptr && *waylandDisplay != '\0';
    return waylandType || display;
}

bool InWaylandSession() {
    return IsWaylandSession(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
}

}  // namespace platform
