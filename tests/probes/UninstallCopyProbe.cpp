// Stands in for the launcher at the end of a confirmed uninstall. Started normally, it runs
// StartUninstallCopy() and waits for the copy it started. Started as that copy (its raw
// command line selects the uninstall proper), it writes its raw line and its own executable
// path, each followed by a NUL, to $PROBE_OUT.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppPaths.h"
#include "app/StartupMode.h"
#include "platform/Process.h"
#include "setup/Uninstall.h"

int main(int argc, char** argv) {
    const std::string rawLine = platform::RawCommandLine(argc, argv);
    if (ClassifyModeSwitch(rawLine) == ModeSwitch::UninstallProper) {
        const char* out = std::getenv("PROBE_OUT");
        FILE* file = out != nullptr ? std::fopen(out, "wb") : nullptr;
        if (file == nullptr) {
            return 2;
        }
        const std::string self = platform::GetRunningExecutablePath();
        std::fwrite(rawLine.c_str(), 1, rawLine.size() + 1, file);
        std::fwrite(self.c_str(), 1, self.size() + 1, file);
        return std::fclose(file) == 0 ? 0 : 3;
    }
    if (!StartUninstallCopy(AppPathsOfThisProcess())) {
        return 10;
    }
    int status = 0;
    if (::wait(&status) < 0) {
        return 11;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 12;
}
