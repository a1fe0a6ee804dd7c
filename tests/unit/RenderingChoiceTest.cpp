/*
 * Checks how the rendering path is chosen and passed on. ChooseRendering combines a user setting
 * with facts about the machine: the GL renderer, whether the second fact flag is set, and the
 * session type. It returns a path and a reason text. The setting is parsed from free text, and
 * IsSoftwareRenderer decides whether a renderer string names a CPU rasteriser. The chosen path can
 * be written to an environment variable by HandOverRendering and read back by HandedOverRendering.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/RenderingChoice.h"
#include "platform/RenderingHandOver.h"

namespace {

using platform::GlRenderer;
using platform::RenderingFacts;
using platform::RenderingPath;
using platform::RenderingSetting;
using platform::SessionType;

// Renderer pairs of vendor and renderer string as a GL driver reports them; kZinkOnLavapipe names
// llvmpipe only inside its parentheses, yet still counts as software.
const GlRenderer kLlvmpipe{"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"};
const GlRenderer kSoftpipe{"Mesa/X.org", "softpipe"};
const GlRenderer kZinkOnLavapipe{"Mesa/X.org", "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))"};
const GlRenderer kIntel{"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"};
const GlRenderer kNouveau{"Mesa/X.org", "NV136"};
const GlRenderer kNvidia{"NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2"};

// RenderingFacts fields in order: optional renderer, a flag that forces shared-memory buffers
// whenever the GL renderer is absent or has the kNvidia vendor, and the session type, which
// defaults to one the debug line calls X11. The flag is ignored when another renderer draws. Under
// Auto, no GL or a software renderer gives Software. A Gpu setting gives Gpu even there. Software
// always wins. Each reason must contain the reasonHas text.
TEST(RenderingChoiceTest, TheMachineAndTheSettingChooseThePath) {
    const struct {
        const char* what;
        RenderingSetting setting;
        RenderingFacts facts;
        RenderingPath expected;
        const char* reasonHas;
    } cases[] = {
        // Nothing but a rasteriser on the CPU: accelerated compositing would only cost CPU.
        {"llvmpipe", RenderingSetting::Auto, {kLlvmpipe}, RenderingPath::Software, "llvmpipe"},
        {"softpipe", RenderingSetting::Auto, {kSoftpipe}, RenderingPath::Software, "softpipe"},
        {"zink on lavapipe",
         RenderingSetting::Auto,
         {kZinkOnLavapipe},
         RenderingPath::Software,
         "software GL renderer"},
        {"no GL", RenderingSetting::Auto, {}, RenderingPath::Software, "no GL"},
        {"no GL, NVIDIA module",
         RenderingSetting::Auto,
         {std::nullopt, true},
         RenderingPath::Software,
         "no GL"},
        // A real GPU.
        {"Intel", RenderingSetting::Auto, {kIntel}, RenderingPath::Gpu, "UHD Graphics 620"},
        {"nouveau", RenderingSetting::Auto, {kNouveau}, RenderingPath::Gpu, "NV136"},
        {"Intel under Wayland",
         RenderingSetting::Auto,
         {kIntel, false, SessionType::XWayland},
         RenderingPath::Gpu,
         "XWayland"},
        // The proprietary NVIDIA driver: its DMA-BUF buffers fail the engine, shared memory
        // does not; under XWayland the program's buffers go the same way.
        {"NVIDIA",
         RenderingSetting::Auto,
         {kNvidia, true},
         RenderingPath::GpuSharedMemory,
         "DMA-BUF"},
        {"NVIDIA GL, module unseen",
         RenderingSetting::Auto,
         {kNvidia},
         RenderingPath::GpuSharedMemory,
         "NVIDIA Corporation"},
        {"NVIDIA under Wayland",
         RenderingSetting::Auto,
         {kNvidia, true, SessionType::XWayland},
         RenderingPath::GpuSharedMemory,
         "XWayland"},
        // The NVIDIA GPU of a laptop whose other GPU draws the display: that one's buffers.
        {"Intel drawing, NVIDIA module",
         RenderingSetting::Auto,
         {kIntel, true},
         RenderingPath::Gpu,
         "UHD Graphics 620"},
        {"NVIDIA module, llvmpipe drawing",
         RenderingSetting::Auto,
         {kLlvmpipe, true},
         RenderingPath::Software,
         "llvmpipe"},
        // The setting overrides the machine, but not into a blank page.
        {"gpu on llvmpipe", RenderingSetting::Gpu, {kLlvmpipe}, RenderingPath::Gpu, "setting"},
        {"gpu without GL", RenderingSetting::Gpu, {}, RenderingPath::Gpu, "setting"},
        {"gpu on NVIDIA",
         RenderingSetting::Gpu,
         {kNvidia, true},
         RenderingPath::GpuSharedMemory,
         "setting"},
        {"gpu, NVIDIA module, no GL",
         RenderingSetting::Gpu,
         {std::nullopt, true},
         RenderingPath::GpuSharedMemory,
         "setting"},
        {"software on Intel",
         RenderingSetting::Software,
         {kIntel},
         RenderingPath::Software,
         "setting"},
        {"software on NVIDIA",
         RenderingSetting::Software,
         {kNvidia, true},
         RenderingPath::Software,
         "setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The facts come from a callable, so ChooseRendering decides whether the machine is
        // examined at all.
        const auto choice = platform::ChooseRendering(c.setting, [&] { return c.facts; });
        EXPECT_EQ(choice.path, c.expected);
        EXPECT_NE(choice.reason.find(c.reasonHas), std::string::npos) << choice.reason;
    }
}

// Auto and Gpu call the fact reader exactly once; Software never calls it, since no fact can
// change that choice.
TEST(RenderingChoiceTest, TheMachineIsReadOnceAndNotAtAllForSoftware) {
    for (const auto setting :
         {RenderingSetting::Auto, RenderingSetting::Gpu, RenderingSetting::Software}) {
        int reads = 0;
        platform::ChooseRendering(setting, [&] {
            ++reads;
            return RenderingFacts{kIntel};
        });
        EXPECT_EQ(reads, setting == RenderingSetting::Software ? 0 : 1)
            << static_cast<int>(setting);
    }
}

// A renderer counts as software only when it is a CPU rasteriser. An LLVM version in a hardware
// driver's string, or a virtualised GPU, does not count.
TEST(RenderingChoiceTest, OnlyRasterisersOnTheCpuAreSoftwareRenderers) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        // The GPU drivers built on LLVM name it too, but not as a rasteriser.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"virgl (Intel UHD Graphics 620)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
    }
}

// Parsing ignores case and outer blanks but takes only the exact words; anything else, including
// empty text, falls back to Auto.
TEST(RenderingChoiceTest, TheSettingIsAutoUnlessItSaysGpuOrSoftware) {
    const struct {
        const char* value;
        RenderingSetting expected;
    } cases[] = {
        {"gpu", RenderingSetting::Gpu},
        {"GPU", RenderingSetting::Gpu},
        {" gpu\t", RenderingSetting::Gpu},
        {"software", RenderingSetting::Software},
        {"Software", RenderingSetting::Software},
        {"auto", RenderingSetting::Auto},
        {"", RenderingSetting::Auto},
        {"hardware", RenderingSetting::Auto},
        {"gpu2", RenderingSetting::Auto},
        {"1", RenderingSetting::Auto},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ParseRenderingSetting(c.value), c.expected) << '"' << c.value << '"';
    }
}

// The line reads "rendering: " plus the path name and the reason in parentheses. An Auto reason
// names the renderer and the session, and shared memory adds ", shared-memory buffers" after
// "gpu".
TEST(RenderingChoiceTest, TheDebugLineNamesThePathAndWhy) {
    EXPECT_EQ(platform::RenderingDebugLine(platform::ChooseRendering(
                  RenderingSetting::Auto, [] { return RenderingFacts{kLlvmpipe}; })),
              "rendering: software (auto: software GL renderer llvmpipe (LLVM 15.0.6, 256 bits), "
              "X11)");
    EXPECT_EQ(platform::RenderingDebugLine(platform::ChooseRendering(
                  RenderingSetting::Gpu, [] { return RenderingFacts{}; })),
              "rendering: gpu (setting render=gpu)");
    EXPECT_EQ(platform::RenderingDebugLine({RenderingPath::GpuSharedMemory, "why"}),
              "rendering: gpu, shared-memory buffers (why)");
}

// Each path written to the variable reads back unchanged, and an unset variable reads as no
// choice.
TEST(RenderingChoiceTest, APathHandedToAChildComesBackAsItWas) {
    constexpr const char* kVariable = "ORVENNA_RENDERING_UNIT_TEST";
    ::unsetenv(kVariable);
    EXPECT_EQ(platform::HandedOverRendering(kVariable), std::nullopt);
    for (const auto path :
         {RenderingPath::Software, RenderingPath::Gpu, RenderingPath::GpuSharedMemory}) {
        platform::HandOverRendering(kVariable, path);
        EXPECT_EQ(platform::HandedOverRendering(kVariable), path);
    }
    // A value no launcher writes is no choice: the host then makes its own.
    for (const char* text : {"", "GPU", "gpu ", "accelerated"}) {
        ::setenv(kVariable, text, 1);
        // Unlike ParseRenderingSetting, the reader here accepts only exact values, so case changes
        // and trailing blanks give no choice.
        EXPECT_EQ(platform::HandedOverRendering(kVariable), std::nullopt) << text;
    }
    ::unsetenv(kVariable);
}

}  // namespace
