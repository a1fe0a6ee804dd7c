#include "launcher/NormalMode.h"

#include "app/AppPaths.h"
#include "launcher/InstanceClaim.h"
#include "launcher/LauncherMailbox.h"
#include "launcher/LauncherMessages.h"
#include "launcher/PorticoPxDlg.h"
#include "platform/DebugOutput.h"
#include "platform/desktop/WebView.h"
#include "platform/desktop/WindowMessages.h"
#include "setup/FirstRunSetup.h"

int RunNormalMode(const AppPaths& paths) {
    // The lock lives in the folder, which the very first start would otherwise make only
    // later, in its setup.
    MakeUserDataFolder(paths);
    InstanceClaim claim = ClaimLauncherInstance(
        paths.userDataFolder + "launcher.lock", [](platform::XWindowId address) {
            return platform::PostWindowMessage(address, {kWmLauncherShow, 0, 0});
        });
    if (claim.outcome == InstanceClaim::Outcome::Forwarded) {
        platform::DebugOutput("another launcher runs for this user data folder: asked it to show");
        return 0;
    }
    if (claim.outcome == InstanceClaim::Outcome::Unlocked) {
        platform::DebugOutput("the launcher runs without the instance lock");
    }
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    CPortico_PxDlg window(paths);
    // A start while this launcher ends, or the launcher that follows it (an update's, another
    // server's), must not find the lock held by one that is going.
    window.SetEndingHandler([&claim] { claim.lock.Release(); });
    const LauncherMailbox mailbox([&window] { window.ShowForAnotherStart(); });
    if (claim.lock.IsHeld()) {
        claim.lock.RecordAddress(mailbox.Address());
    }
    return window.DoModal();
}
