#pragma once

// The game host on its own, embedded in a stand-in for the launcher's holding area: a window
// of message_probe filled by an embedding socket that answers the host's messages.

#include <string>

#include "gui/rig/GuiSession.h"

namespace host_frame {

struct Frame {
    gui_rig::Program* program = nullptr;
    gui_rig::WindowId window = 0;  // the probe's top-level window
    gui_rig::WindowId socket = 0;  // what the host embeds into
    gui_rig::Rect area;            // the window's place on the screen
};

// Starts message_probe with its socket (500 x 420) and finds its window.
Frame StartFrame(gui_rig::GuiSession& session);

// Makes the frame's window width x height, as the launcher does with its holding area, and
// updates frame.area once the window manager has done it.
bool ResizeFrame(gui_rig::GuiSession& session, Frame& frame, int width, int height);

// Whether the host has told the frame that its window is ready.
bool WaitForAttach(Frame& frame);

// The real program in game-host mode, started with the raw line the launcher writes.
gui_rig::Program& StartHost(gui_rig::GuiSession& session, const Frame& frame,
                            const std::string& address);

}  // namespace host_frame
