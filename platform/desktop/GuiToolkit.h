#pragma once

namespace platform {

// Prepares GTK on the X11 backend (XWayland under a Wayland session): embedding another
// process's window and system-wide key grabs exist only there. The process's arguments are
// not given to GTK, so they reach the mode selection unchanged. False when no X display
// can be opened.
bool InitGuiToolkit();

// Whether the desktop's active window (as the window manager announces it) is one of this
// process's top-level windows. Unlike the toolkit's own focus state it holds while a system-wide
// key is being grabbed.
bool IsOwnWindowActive();

}  // namespace platform
