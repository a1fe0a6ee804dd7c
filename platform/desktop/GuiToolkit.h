#pragma once

namespace platform {

// Prepares GTK on the X11 backend (XWayland under a Wayland session): embedding another
// process's window and system-wide key grabs exist only there. The process's arguments are
// not given to GTK, so they reach the mode selection unchanged. False when no X display
// can be opened.
bool InitGuiToolkit();

}  // namespace platform
