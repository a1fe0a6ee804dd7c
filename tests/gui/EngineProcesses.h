#pragma once

// The web engine's own processes below a program of the session, and how they draw.

#include <sys/types.h>

#include <vector>

#include "gui/rig/GuiSession.h"

namespace engine_processes {

// The engine's web processes below root (at any depth): how many there are, and how many
// composite on the GPU. A composited page has the engine's compositor in a thread of its own in
// its web process, and GL's threads (llvmpipe's on this machine) with it; a page drawn in
// software has neither.
struct WebProcesses {
    int count = 0;
    int composited = 0;
    std::vector<pid_t> pids;
};

WebProcesses WebProcessesBelow(gui_rig::GuiSession& session, pid_t root);

}  // namespace engine_processes
