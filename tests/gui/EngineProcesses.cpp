/*
 * Finds the web engine's processes below a root process: it walks the session's process list
 * breadth-first for descendants, keeps those whose /proc name starts with the web process's name,
 * and counts as composited each one that has a thread whose name contains "Compositor".
 */
#include "gui/EngineProcesses.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine_processes {
namespace {

// The process ids of root's descendants, among the session's processes.
std::vector<pid_t> Descendants(gui_rig::GuiSession& session, pid_t root) {
    const auto processes = session.Processes();
    std::vector<pid_t> found{root};
    // Indexing rather than iterating lets children pushed during the walk be searched in turn,
    // reaching every depth.
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& process : processes) {
            if (process.ppid == found[i]) {
                found.push_back(process.pid);
            }
        }
    }
    found.erase(found.begin());
    return found;
}

// A process's or thread's name; empty once it has gone.
std::string CommandName(const std::string& folder) {
    std::ifstream in(folder + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

WebProcesses WebProcessesBelow(gui_rig::GuiSession& session, pid_t root) {
    WebProcesses found;
    for (const pid_t pid : Descendants(session, root)) {
        const std::string proc = "/proc/" + std::to_string(pid);
        // Linux cuts process names to 15 characters, so only this prefix can match.
        if (CommandName(proc).rfind("WebKitWebProces", 0) != 0) {
            continue;
        }
        ++found.count;
        found.pids.push_back(pid);
        std::error_code error;
        // The error_code form yields no tasks, instead of throwing, when the process has ended.
        for (const auto& task : std::filesystem::directory_iterator(proc + "/task", error)) {
            if (CommandName(task.path().string()).find("Compositor") != std::string::npos) {
                ++found.composited;
                break;
            }
        }
    }
    return found;
}

}  // namespace engine_processes
