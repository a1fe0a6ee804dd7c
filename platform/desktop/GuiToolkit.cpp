#include "platform/desktop/GuiToolkit.h"

#include <gtk/gtk.h>

namespace platform {

bool InitGuiToolkit() {
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr) == TRUE;
}

}  // namespace platform
