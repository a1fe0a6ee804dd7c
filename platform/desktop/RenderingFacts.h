#pragma once

#include "platform/RenderingChoice.h"

namespace platform {

// What this machine tells about its graphics, for ChooseRendering: the GL vendor and renderer
// of a GLES context on the X display GTK uses (through EGL, as the web engine reaches GL; the
// context is made, read and gone again before this returns), whether the proprietary NVIDIA
// kernel driver is loaded, and whether the session is a Wayland one (the program then talks to
// XWayland). Call after InitGuiToolkit, on the main thread, before the web engine starts. A GL
// that cannot be had is "no GL". It costs loading the GL driver once, some milliseconds.
RenderingFacts ReadRenderingFacts();

}  // namespace platform
