// The benchmarks' engine floor: asked to, it draws as the launcher chooses for the same
// setting on the same machine; otherwise as the engine does by default. The launcher's goals
// are held against the first, so it must really take the launcher's path.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "gui/EngineProcesses.h"
#include "gui/rig/GuiSession.h"

using engine_processes::WebProcesses;
using engine_processes::WebProcessesBelow;
using gui_rig::GuiSession;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::WaitUntil;
using namespace std::chrono_literals;

namespace {

constexpr Rgba kPageColour{0xE0, 0xA0, 0x20};
constexpr const char* kPage = "data:text/html,<body style='background:%23e0a020'></body>";

struct FloorCase {
    const char* name;
    std::vector<std::string> options;
    bool composited;     // whether its web process composites on the GPU
    const char* choice;  // the rendering line it writes; empty: none
};

TEST(EngineFloorTest, DrawsAsTheLauncherChoosesOnlyWhenAsked) {
    // Under Xvfb GL is llvmpipe: the launcher draws in software, the engine by default does
    // not.
    const FloorCase cases[] = {
        {"as the launcher",
         {"--render=auto"},
         false,
         "rendering: software \\(auto: software GL renderer llvmpipe"},
        {"as the engine", {}, true, ""},
    };
    GuiSession session;
    for (const FloorCase& floor : cases) {
        SCOPED_TRACE(floor.name);
        std::vector<std::string> arguments = floor.options;
        arguments.emplace_back(kPage);
        Program& program = session.Launch(ENGINE_FLOOR, arguments);
        const auto window = session.FindWindow({.name = "^engine floor$", .viewableOnly = true});
        ASSERT_TRUE(window) << program.Stderr();
        // The page is on the screen: its web process has set up how it draws.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto area = session.Geometry(*window);
                return area && session.TakeScreenshot()
                                   .Pixel(area->x + area->width / 2, area->y + area->height / 2)
                                   .Near(kPageColour, 8);
            },
            60s))
            << program.Stderr();
        const WebProcesses web = WebProcessesBelow(session, program.Pid());
        EXPECT_EQ(web.count, 1);
        EXPECT_EQ(web.composited > 0, floor.composited);
        if (*floor.choice != '\0') {
            EXPECT_TRUE(program.FindLine(std::regex(floor.choice))) << program.Stderr();
        } else {
            EXPECT_FALSE(program.FindLine(std::regex("rendering:"))) << program.Stderr();
        }
        program.Signal(SIGTERM);
        EXPECT_TRUE(program.WaitExit());
    }
}

}  // namespace
