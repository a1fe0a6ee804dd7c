#include "platform/desktop/GuiToolkit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/DisplayScale.h"
#include "platform/GLibHandles.h"
#include "platform/Process.h"

namespace platform {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

std::optional<std::string> Variable(const char* name) {
    const char* value = g_getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// A desktop at 200 % through Xft.dpi alone gets its window scale here, through the environment
// GTK reads as it starts (and the program's other processes inherit).
void FollowXftDpiScale() {
    DisplayScaleSources sources;
    sources.gdkScale = Variable("GDK_SCALE");
    sources.gdkDpiScale = Variable("GDK_DPI_SCALE");
    if (sources.gdkScale) {
        return;
    }
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        return;  // gtk_init_check reports it
    }
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display.get()));
    const Atom owner = XInternAtom(display.get(), selection.c_str(), False);
    sources.xsettingsDaemon = XGetSelectionOwner(display.get(), owner) != None;
    // The root window's RESOURCE_MANAGER as it was when the display was opened.
    if (const char* resources = XResourceManagerString(display.get())) {
        sources.resources = resources;
    }
    if (const auto scale = ChooseToolkitScale(sources)) {
        g_setenv("GDK_SCALE", scale->gdkScale.c_str(), TRUE);
        if (scale->gdkDpiScale) {
            g_setenv("GDK_DPI_SCALE", scale->gdkDpiScale->c_str(), TRUE);
        }
    }
}

}  // namespace

bool InitGuiToolkit() {
    gdk_set_allowed_backends("x11");
    FollowXftDpiScale();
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
