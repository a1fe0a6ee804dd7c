#pragma once

// What kind of desktop session this process runs in, as its environment tells.

namespace platform {

// Whether a session with these environment values is a Wayland one: XDG_SESSION_TYPE is
// "wayland", or WAYLAND_DISPLAY names a display. nullptr stands for an unset variable; an empty
// WAYLAND_DISPLAY names none.
bool IsWaylandSession(const char* sessionType, const char* waylandDisplay);

// The same for this process's environment.
bool InWaylandSession();

}  // namespace platform
