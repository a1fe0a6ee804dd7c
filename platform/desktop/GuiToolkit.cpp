#include "platform/desktop/GuiToolkit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/GLibHandles.h"
#include "platform/Process.h"

namespace platform {

bool InitGuiToolkit() {
    gdk_set_allowed_backends("x11");
    // Without a name of ours the toolkit names the program after the last "/" of the first
    // command-line string, which for the game host lies inside the game address and its sign-in
    // token; the name then shows in every debug line and on the windows.
    if (g_get_prgname() == nullptr) {
        const GCharPtr name(g_path_get_basename(GetRunningExecutablePath().c_str()));
        g_set_prgname(name.get());
    }
    return gtk_init_check(nullptr, nullptr) == TRUE;
}

}  // namespace platform
