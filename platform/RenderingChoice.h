#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// How the web engine of this program draws pages on this machine, decided once per process
// before the engine starts. On a software GL renderer (Mesa's llvmpipe) the engine's
// accelerated compositing costs several times the CPU of drawing without it for the same
// frames; on a real GPU it is the faster path. Plain C++: the facts come from the desktop
// (platform/desktop/RenderingFacts.h) and the choice goes to the engine there.

namespace platform {

// The player's word on it: `render=` in section `Setting` of the settings file.
enum class RenderingSetting {
    Auto,      // chosen from the machine
    Gpu,       // the accelerated path whatever the machine
    Software,  // drawn without accelerated compositing whatever the machine
};

// The value of `render=`, in any case, blanks around it ignored; anything but "gpu" and
// "software" (absent, empty or unknown) is Auto.
RenderingSetting ParseRenderingSetting(std::string_view value);

// How the engine draws.
enum class RenderingPath {
    // No accelerated compositing: pages are drawn in software, WebGL stays available.
    Software,
    // The engine's accelerated compositing, its frames handed over as DMA-BUF buffers.
    Gpu,
    // Accelerated compositing with the frames handed over in shared memory: for drivers whose
    // DMA-BUF buffers the engine cannot use (the page would stay blank).
    GpuSharedMemory,
};

// The kind of desktop session the program's windows live in. The program always talks X11:
// under a Wayland session through XWayland.
enum class SessionType {
    X11,
    XWayland,
};

// What the X display's GL is.
struct GlRenderer {
    std::string vendor;    // GL_VENDOR, e.g. "Mesa/X.org" or "NVIDIA Corporation"
    std::string renderer;  // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
};

// What the machine tells about its graphics, read at start-up.
struct RenderingFacts {
    std::optional<GlRenderer> gl;     // nothing when no GL context could be made on the display
    bool nvidiaKernelDriver = false;  // the proprietary NVIDIA kernel driver is loaded
    SessionType session = SessionType::X11;
};

struct RenderingChoice {
    RenderingPath path = RenderingPath::Software;
    std::string reason;  // why, for the debug line
};

// Whether a GL renderer name is one of Mesa's (or another) rasterisers on the CPU: llvmpipe,
// softpipe, swrast and the like, also behind a layer such as zink.
bool IsSoftwareRenderer(std::string_view renderer);

// The choice for a setting. readFacts is called at most once, and only when the setting leaves
// something to the machine (reading the GL renderer costs a GL context): a real GPU gets the
// accelerated path; a software renderer, or no GL at all, the software path; the proprietary
// NVIDIA driver (its GL vendor; where no GL could be read, its kernel driver loaded) the
// accelerated path in shared memory, which the setting "gpu" keeps too.
RenderingChoice ChooseRendering(RenderingSetting setting,
                                const std::function<RenderingFacts()>& readFacts);

// The one debug line of the choice, e.g. "rendering: software (auto: software GL renderer
// llvmpipe (LLVM 15.0.6, 256 bits), X11)" or "rendering: gpu (setting render=gpu)".
std::string RenderingDebugLine(const RenderingChoice& choice);

// A path's name ("software", "gpu", "gpu-shm"), and back; nothing for any other text.
std::string_view RenderingPathName(RenderingPath path);
std::optional<RenderingPath> RenderingPathNamed(std::string_view name);

}  // namespace platform
