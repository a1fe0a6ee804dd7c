#include "launcher/NormalMode.h"

#include <cstdio>

#include "app/AppPaths.h"
#include "login/PorticoLogin.h"
#include "platform/DebugOutput.h"
#include "platform/desktop/WebView.h"
#include "setup/FirstRunSetup.h"

int RunNormalMode(const AppPaths& paths) {
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    CPorticoLogin splash(paths.runningExecutable, /*updateCheck=*/{},
                         [&paths] { RunFirstRunSetup(paths); });
    if (splash.DoModal() != CPorticoLogin::kHandedOver) {
        return 0;
    }
    const std::string gameUrl = splash.GetGameUrl();
    platform::DebugOutput("game address: " + gameUrl);
    std::printf("%s\n", gameUrl.c_str());
    std::fflush(stdout);
    return 0;
}
