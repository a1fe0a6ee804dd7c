// Runs the login splash as the launcher window's initialisation does, without the first-run
// setup, against the publisher site of $ORVENNA_PUBLISHER, and keeps the splash object alive
// afterwards, as the launcher window does until its own initialisation ends.
//
//   login_probe
//
// prints, flushed: "ended <result> <game address>" when the splash's run has ended, then keeps
// the main loop running until it is killed.
#include <gtk/gtk.h>

#include <cstdio>

#include "app/AppPaths.h"
#include "login/PorticoLogin.h"
#include "platform/DebugOutput.h"
#include "platform/desktop/GuiToolkit.h"
#include "platform/desktop/WebView.h"

int main() {
    platform::RouteLogToStandardError();
    if (!platform::InitGuiToolkit()) {
        std::fprintf(stderr, "login_probe: no display\n");
        return 1;
    }
    const AppPaths paths = AppPathsOfThisProcess();
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    CPorticoLogin splash(paths.runningExecutable, {}, {});
    const int result = splash.DoModal();
    std::printf("ended %d %s\n", result, splash.GetGameUrl().c_str());
    std::fflush(stdout);
    gtk_main();
    return 0;
}
