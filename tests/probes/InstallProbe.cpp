// Runs the first-run setup as if PROGRAM were the running program, in this process's home:
// the GUI tests install with it before they drive the installed program.
//
//   install_probe PROGRAM
#include <cstdio>

#include "app/AppPaths.h"
#include "setup/FirstRunSetup.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: install_probe PROGRAM\n");
        return 2;
    }
    RunFirstRunSetup(MakeAppPaths(XdgRootsOfThisProcess(), argv[1]));
    return 0;
}
