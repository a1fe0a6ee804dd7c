#include "launcher/NormalMode.h"

#include <cstdio>

#include "app/UserFolders.h"
#include "login/FirstRunSetup.h"
#include "login/PorticoLogin.h"
#include "platform/DebugOutput.h"
#include "platform/WebView.h"

int RunNormalMode() {
    platform::ConfigureWebData(GetWebDataFolder(), GetWebCacheFolder());
    std::string gameUrl;
    {
        CPorticoLogin splash(/*updateCheck=*/{}, RunFirstRunSetup);
        splash.DoModal();
        gameUrl = splash.GetGameUrl();
    }
    platform::DebugOutput("game address: " + gameUrl);
    std::printf("%s\n", gameUrl.c_str());
    std::fflush(stdout);
    return 0;
}
