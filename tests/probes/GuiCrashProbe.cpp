// Stands in for a GUI test that crashes in the middle of a session: brings up a session with a
// tray and a sound server, starts a program that leaves an orphan behind, prints the pid of every
// process of the session ("pid <n>" lines, then "display :<n>", "home <folder>" and "ready"), and
// kills itself with SIGKILL, so that no destructor runs.
#include <csignal>
#include <cstdio>
#include <exception>

#include "gui/rig/GuiSession.h"

using namespace std::chrono_literals;

int main() {
    try {
        gui_rig::GuiSession session({.tray = true, .sound = true});
        session.Launch("sh", {"-c", "(exec sleep 611 &); exec sleep 612"});
        // The subshell's sleep is an orphan once the subshell has gone; wait for both sleeps.
        const bool started = gui_rig::WaitUntil(
            [&] {
                int sleeps = 0;
                for (const auto& p : session.Processes()) {
                    sleeps += !p.argv.empty() && p.argv.front() == "sleep" ? 1 : 0;
                }
                return sleeps == 2;
            },
            30s);
        if (!started) {
            std::fprintf(stderr, "the sleeps did not start\n");
            return 1;
        }
        for (pid_t pid : session.DesktopPids()) {
            std::printf("pid %d\n", static_cast<int>(pid));
        }
        for (const auto& p : session.Processes()) {
            std::printf("pid %d\n", static_cast<int>(p.pid));
        }
        std::printf("display %s\nhome %s\nready\n", session.Display().c_str(),
                    session.Home().c_str());
        std::fflush(stdout);
        std::raise(SIGKILL);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
