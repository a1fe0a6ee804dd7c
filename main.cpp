// The orvenna executable: one program, five modes, chosen by the raw command line.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "app/AppPaths.h"
#include "app/Application.h"
#include "app/StartupMode.h"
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
    // Debug lines go out in the user's character set from the first one on, not only once the
    // toolkit has set the locale (a "…" would come out as "?" before).
    std::setlocale(LC_CTYPE, "");
    platform::RouteLogToStandardError();
    try {
        const std::string commandLine = platform::RawCommandLine(argc, argv);
        // A game host's address carries the player's sign-in token, and every local user can
        // read a process's command line: it goes from there at once, the copy above is what
        // the mode reads.
        if (const auto at = GameUrlOffset(commandLine)) {
            platform::BlankCommandLineFrom(argc, argv, *at);
        }
        // Taken once, before anything could replace the program's file.
        AppPaths paths = AppPathsOfThisProcess();
        ModeEntryPoints modes;
        modes.prepareGui = platform::InitGuiToolkit;
        modes.runLauncher = [&paths] { return RunNormalMode(paths); };
        modes.handOverToNewerBuild = [&paths](const std::string& rawLine) {
            HandOverToNewerSystemProgram(paths, rawLine);
        };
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
        return app.Run(commandLine);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvenna: %s\n", error.what());
        return kExitInternalError;
    }
}
