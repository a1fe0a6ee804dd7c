// The orvenna executable: one program, five modes, chosen by the raw command line.
#include <cstdio>
#include <exception>
#include <utility>

#include "app/AppPaths.h"
#include "app/Application.h"
#include "gamehost/GameHostMode.h"
#include "launcher/NormalMode.h"
#include "platform/DebugOutput.h"
#include "platform/Process.h"
#include "platform/desktop/GuiToolkit.h"
#include "setup/Uninstall.h"
#include "setup/UninstallConfirmation.h"
#include "update/HandOff.h"
#include "update/UpdateSignature.h"

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    try {
        // Taken once, before anything could replace the program's file.
        AppPaths paths = AppPathsOfThisProcess();
        ModeEntryPoints modes;
        modes.prepareGui = platform::InitGuiToolkit;
        modes.runLauncher = [&paths] { return RunNormalMode(paths); };
        modes.runUninstallConfirmation = [&paths] { RunUninstallConfirmation(paths); };
        modes.runUninstallProper = [&paths](const std::string& rawLine) {
            RunUninstallProper(paths, rawLine);
        };
        modes.runGameHost = [&paths](const GameHostArgs& args) { return RunGameHost(paths, args); };
        modes.applyHandOff = [&paths](const std::string& rawLine) {
            // Back only when this downloaded build goes on as the launcher: the installation
            // it serves is the hand-off's target, not a file named after the download.
            if (auto installed = ApplyHandOff(paths, TrustedUpdateKeys(), rawLine)) {
                paths.installedExecutable = std::move(*installed);
            }
        };
        CPortico_PxApp app(std::move(modes));
        return app.Run(platform::RawCommandLine(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvenna: %s\n", error.what());
        return kExitInternalError;
    }
}
