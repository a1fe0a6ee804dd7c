#include "launcher/NormalMode.h"

#include "app/AppPaths.h"
#include "launcher/PorticoPxDlg.h"
#include "platform/desktop/WebView.h"

int RunNormalMode(const AppPaths& paths) {
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    CPortico_PxDlg window(paths);
    return window.DoModal();
}
