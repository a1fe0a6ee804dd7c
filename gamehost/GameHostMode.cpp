#include "gamehost/GameHostMode.h"

#include "app/AppPaths.h"
#include "app/StartupMode.h"
#include "gamehost/GameWndDlg.h"
#include "platform/desktop/WebView.h"

int RunGameHost(const AppPaths& paths, const GameHostArgs& args) {
    // The login's web data: the sign-in cookie reaches the game page.
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    CGameWndDlg window(static_cast<unsigned long>(static_cast<std::uint32_t>(args.frameWnd)),
                       args.gameUrl);
    return window.DoModal();
}
