#include "platform/RenderingChoice.h"

#include <algorithm>
#include <array>

#include "platform/TextEncoding.h"

namespace platform {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The proprietary driver names itself so; nouveau (Mesa) says "nouveau".
bool IsNvidiaVendor(std::string_view vendor) {
    return AsciiLower(vendor).starts_with("nvidia");
}

// Whether the display's GL is the proprietary NVIDIA driver's. Where no GL could be read, its
// kernel driver being loaded says so; where another driver's GL draws the display (a laptop
// whose NVIDIA GPU only renders on request), the engine's buffers come from that one.
bool HasNvidiaDriver(const RenderingFacts& facts) {
    return facts.gl ? IsNvidiaVendor(facts.gl->vendor) : facts.nvidiaKernelDriver;
}

std::string SessionName(SessionType session) {
    return session == SessionType::XWayland ? "Wayland through XWayland" : "X11";
}

constexpr const char* kNvidiaFault = "the NVIDIA driver's DMA-BUF buffers fail the engine";

RenderingChoice Automatic(const RenderingFacts& facts) {
    const std::string session = SessionName(facts.session);
    if (!facts.gl) {
        return {RenderingPath::Software, "auto: no GL on the display, " + session};
    }
    const std::string& renderer = facts.gl->renderer;
    if (IsSoftwareRenderer(renderer)) {
        return {RenderingPath::Software, "auto: software GL renderer " + renderer + ", " + session};
    }
    const std::string gl = "GL renderer " + renderer + " by " + facts.gl->vendor + ", " + session;
    if (HasNvidiaDriver(facts)) {
        return {RenderingPath::GpuSharedMemory, "auto: " + gl + "; " + kNvidiaFault};
    }
    return {RenderingPath::Gpu, "auto: " + gl};
}

}  // namespace

RenderingSetting ParseRenderingSetting(std::string_view value) {
    const std::string word = AsciiLower(Trimmed(value));
    if (word == "gpu") {
        return RenderingSetting::Gpu;
    }
    if (word == "software") {
        return RenderingSetting::Software;
    }
    return RenderingSetting::Auto;
}

bool IsSoftwareRenderer(std::string_view renderer) {
    static constexpr std::array<std::string_view, 6> kSoftware = {
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
        // Windows' display driver without a GPU, under WSL's D3D12 layer
        "basic render driver"};
    const std::string lower = AsciiLower(renderer);
    return std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view name) {
        return lower.find(name) != std::string::npos;
    });
}

RenderingChoice ChooseRendering(RenderingSetting setting,
                                const std::function<RenderingFacts()>& readFacts) {
    switch (setting) {
        case RenderingSetting::Software:
            return {RenderingPath::Software, "setting render=software"};
        case RenderingSetting::Gpu:
            // The player asked for the GPU, not for a blank page: a known driver fault still
            // gets its way round.
            if (HasNvidiaDriver(readFacts())) {
                return {RenderingPath::GpuSharedMemory,
                        std::string("setting render=gpu; ") + kNvidiaFault};
            }
            return {RenderingPath::Gpu, "setting render=gpu"};
        case RenderingSetting::Auto:
            break;
    }
    return Automatic(readFacts());
}

std::string RenderingDebugLine(const RenderingChoice& choice) {
    const std::string path = choice.path == RenderingPath::GpuSharedMemory
                                 ? "gpu, shared-memory buffers"
                                 : std::string(RenderingPathName(choice.path));
    return "rendering: " + path + " (" + choice.reason + ")";
}

std::string_view RenderingPathName(RenderingPath path) {
    switch (path) {
        case RenderingPath::Gpu:
            return "gpu";
        case RenderingPath::GpuSharedMemory:
            return "gpu-shm";
        case RenderingPath::Software:
            break;
    }
    return "software";
}

std::optional<RenderingPath> RenderingPathNamed(std::string_view name) {
    for (const RenderingPath path :
         {RenderingPath::Software, RenderingPath::Gpu, RenderingPath::GpuSharedMemory}) {
        if (name == RenderingPathName(path)) {
            return path;
        }
    }
    return std::nullopt;
}

}  // namespace platform
