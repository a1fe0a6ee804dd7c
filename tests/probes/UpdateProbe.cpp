// The launcher's update check without its windows: runs the check for a given installed
// program against the publisher of $ORVENNA_PUBLISHER, in this process's XDG folders.
//
//   update_probe RUNNING_EXECUTABLE [STALL_SECONDS]
//
// Prints "no update", or "hand-off" and then starts the hand-off exactly as the launcher
// does (this process then ends with 0, or goes on and prints "hand-off failed").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppPaths.h"
#include "update/HandOff.h"
#include "update/VersionCheck.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: update_probe RUNNING_EXECUTABLE [STALL_SECONDS]\n");
        return 2;
    }
    const AppPaths paths = MakeAppPaths(XdgRootsOfThisProcess(), argv[1]);
    UpdateSettings settings = DefaultUpdateSettings(paths);
    if (argc == 3) {
        settings.stallTimeoutSeconds = static_cast<unsigned>(std::atoi(argv[2]));
    }
    const auto order = RunUpdateCheck(paths, settings);
    if (!order) {
        std::puts("no update");
        return 0;
    }
    std::puts("hand-off");
    std::fflush(stdout);
    StartHandOff(*order, paths);
    std::puts("hand-off failed");
    return 1;
}
