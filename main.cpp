// The orvenna executable: one program, five modes, chosen by the raw command line.
#include <cstdio>
#include <exception>

#include "app/Application.h"
#include "app/Uninstall.h"
#include "app/UninstallConfirmation.h"
#include "launcher/NormalMode.h"
#include "platform/DebugOutput.h"
#include "platform/GuiToolkit.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    try {
        ModeEntryPoints modes;
        modes.prepareGui = platform::InitGuiToolkit;
        modes.runLauncher = RunNormalMode;
        modes.runUninstallConfirmation = RunUninstallConfirmation;
        modes.runUninstallProper = RunUninstallProper;
        // The game host and update hand-off modes join here as they land.
        CPortico_PxApp app(std::move(modes));
        return app.Run(platform::RawCommandLine(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvenna: %s\n", error.what());
        return 70;
    }
}
