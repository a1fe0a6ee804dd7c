#include "launcher/NormalMode.h"

#include "app/AppPaths.h"
#include "app/Settings.h"
#include "gamehost/GameHostRendering.h"
#include "launcher/InstanceClaim.h"
#include "launcher/LauncherMailbox.h"
#include "launcher/LauncherMessages.h"
#include "launcher/PorticoPxDlg.h"
#include "platform/DebugOutput.h"
#include "platform/RenderingChoice.h"
#include "platform/RenderingHandOver.h"
#include "platform/desktop/RenderingFacts.h"
#include "platform/desktop/WebView.h"
#include "platform/desktop/WindowMessages.h"
#include "setup/FirstRunSetup.h"

namespace {

// How the login's view and the game host's draw: chosen once, before the engine starts, from
// the setting and the machine. The host takes it over rather than read the machine again.
void SetUpRendering(const AppPaths& paths) {
    const Settings settings(paths.settingsFile);
    const platform::RenderingChoice choice = platform::ChooseRendering(
        platform::ParseRenderingSetting(settings.ReadSetting("Setting", "render", "auto")),
        platform::ReadRenderingFacts);
    platform::DebugOutput(platform::RenderingDebugLine(choice));
    platform::ConfigureRendering(choice.path);
    platform::HandOverRendering(kRenderingVariable, choice.path);
}

}  // namespace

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
    SetUpRendering(paths);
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
