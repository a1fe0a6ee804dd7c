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

bool IsOwnWindowActive() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status = XGetWindowProperty(xdisplay, DefaultRootWindow(xdisplay), property, 0, 1,
                                          False, XA_WINDOW, &type, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    Window active = None;
    if (status == Success && data != nullptr && type == XA_WINDOW && format == 32 && count == 1) {
        active = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (active == None) {
        return false;
    }
    GList* windows = gtk_window_list_toplevels();
    bool ours = false;
    for (GList* item = windows; item != nullptr && !ours; item = item->next) {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data));
        ours = window != nullptr && GDK_IS_X11_WINDOW(window) &&
               gdk_x11_window_get_xid(window) == active;
    }
    g_list_free(windows);
    return ours;
}

}  // namespace platform
