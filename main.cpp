// The orvenna executable: one program, five modes, chosen by the raw command line.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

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
    // Debug lines go out in the user's character set from the first one on, not only once the
    // toolkit has set the locale (a "…" would come out as "?" before).
    std::setlocale(LC_CTYPE, "");
    platform::RouteLogToStandardError();
    try {
        // Taken once, before anything could replace the program's file.
        const AppPaths paths = AppPathsOfThisProcess();
        ModeEntryPoints modes;
        modes.prepareGui = platform::InitGuiToolkit;
        modes.runLauncher = [&paths] { return RunNormalMode(paths); };
        modes.runUninstallConfirmation = [&paths] { RunUninstallConfirmation(paths); };
        modes.runUninstallProper = [&paths](const std::string& rawLine) {
            RunUninstallProper(paths, rawLine);
        };
        const std::string commandLine = platform::RawCommandLine(argc, argv);
        modes.runGameHost = [&](const GameHostArgs& args) {
            // The address carries the player's sign-in token; every local user can read the
            // command line. The host has read it by now.
            if (const auto at = GameUrlOffset(commandLine)) {
                platform::BlankCommandLineFrom(argc, argv, *at);
            }
            return RunGameHost(paths, args);
        };
        modes.applyHandOff = [&paths](const std::string& rawLine) {
            ApplyHandOff(paths, TrustedUpdateKeys(), rawLine);
        };
        CPortico_PxApp app(std::move(modes));
        return app.Run(commandLine);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvenna: %s\n", error.what());
        return kExitInternalError;
    }
}
