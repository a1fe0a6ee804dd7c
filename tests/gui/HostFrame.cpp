/*
 * Sets up the window a game host embeds into and starts the host against it. StartFrame launches
 * the probe, reads the socket id it prints and finds its window; ResizeFrame, WaitForAttach and
 * StartHost then work on that Frame, so StartFrame comes first.
 */
#include "gui/HostFrame.h"

#include <gtest/gtest.h>

#include <regex>

using gui_rig::GuiSession;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Stream;
using gui_rig::WaitUntil;
using namespace std::chrono_literals;

namespace host_frame {

Frame StartFrame(GuiSession& session) {
    Frame frame{&session.Launch(MESSAGE_PROBE, {"socket"})};
    const auto line = frame.program->WaitForLine(std::regex("^xid [0-9]+$"), 30s, Stream::Stdout);
    EXPECT_TRUE(line) << frame.program->Stderr();
    // substr(4) skips "xid ", so "xid 4194305" gives 4194305; with no line the socket stays 0.
    frame.socket = line ? std::stoul(line->substr(4)) : 0;
    const auto window = session.FindWindow(
        {.name = "^message_probe$", .pid = frame.program->Pid(), .viewableOnly = true});
    EXPECT_TRUE(window) << frame.program->Stderr();
    frame.window = window.value_or(0);
    // With no window the area stays an empty Rect rather than staying unset.
    frame.area = window ? session.Geometry(*window).value_or(Rect{}) : Rect{};
    return frame;
}

bool ResizeFrame(GuiSession& session, Frame& frame, int width, int height) {
    session.RunTool({"xdotool", "windowsize", std::to_string(frame.window), std::to_string(width),
                     std::to_string(height)});
    return WaitUntil([&] {
        const auto area = session.Geometry(frame.window);
        // frame.area changes only once the reported size matches exactly; a partial resize keeps
        // polling.
        if (!area || area->width != width || area->height != height) {
            return false;
        }
        frame.area = *area;
        return true;
    });
}

bool WaitForAttach(Frame& frame) {
    return frame.program->WaitForLine(std::regex("^got 3025 "), 60s, Stream::Stdout).has_value();
}

Program& StartHost(GuiSession& session, const Frame& frame, const std::string& address) {
    // The address is appended unquoted after the quoted executable and the decimal socket id.
    return session.LaunchRaw(
        ORVENNA_EXE,
        "\"" ORVENNA_EXE "\" -frameWnd=" + std::to_string(frame.socket) + " -gameurl=" + address);
}

}  // namespace host_frame
