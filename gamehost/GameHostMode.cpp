#include "gamehost/GameHostMode.h"

#include "app/AppPaths.h"
#include "app/StartupMode.h"
#include "gamehost/GameWndDlg.h"
#include "platform/XWindowId.h"
#include "platform/desktop/WebView.h"

int RunGameHost(const AppPaths& paths, const GameHostArgs& args) {
    // The login's web data: the sign-in cookie reaches the game page.
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    // The command line carries the launcher's window id as a signed 32-bit number.
    CGameWndDlg window(platform::XWindowId(static_cast<std::uint32_t>(args.frameWnd)),
                       args.gameUrl);
    return window.DoModal();
}
