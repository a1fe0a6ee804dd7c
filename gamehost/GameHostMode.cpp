#include "gamehost/GameHostMode.h"

#include "app/AppPaths.h"
#include "app/Settings.h"
#include "app/StartupMode.h"
#include "gamehost/GameHostRendering.h"
#include "gamehost/GameHostSignIn.h"
#include "gamehost/GameWndDlg.h"
#include "platform/CookieRecords.h"
#include "platform/DebugOutput.h"
#include "platform/InheritedInput.h"
#include "platform/RenderingChoice.h"
#include "platform/RenderingHandOver.h"
#include "platform/XWindowId.h"
#include "platform/desktop/RenderingFacts.h"
#include "platform/desktop/WebView.h"

namespace {

// The login's session cookies, when the launcher handed them over; a host started without
// the pipe (by an older launcher, or by hand) has none and relies on the stored ones.
std::vector<platform::WebCookie> TakeSignInCookies() {
    const auto records = platform::TakeInheritedInput(
        kSignInCookiesVariable, platform::kMaxInheritedInput, kSignInCookiesTimeout);
    if (!records) {
        return {};
    }
    platform::ParsedCookies parsed = platform::ParseCookies(*records);
    platform::DebugOutput("sign-in cookies from the launcher: " +
                          std::to_string(parsed.cookies.size()));
    if (!parsed.complete) {
        platform::DebugOutput("the sign-in cookie records ended broken; the rest was left out");
    }
    return std::move(parsed.cookies);
}

// The game page draws as the launcher's views do. A host started by hand, without the
// launcher's choice, makes its own as the launcher would.
void SetUpRendering(const AppPaths& paths) {
    platform::RenderingChoice choice;
    if (const auto handed = platform::HandedOverRendering(kRenderingVariable)) {
        choice = {*handed, "the launcher's choice"};
    } else {
        const Settings settings(paths.settingsFile);
        choice = platform::ChooseRendering(
            platform::ParseRenderingSetting(settings.ReadSetting("Setting", "render", "auto")),
            platform::ReadRenderingFacts);
    }
    platform::DebugOutput(platform::RenderingDebugLine(choice));
    platform::ConfigureRendering(choice.path);
}

}  // namespace

int RunGameHost(const AppPaths& paths, const GameHostArgs& args) {
    std::vector<platform::WebCookie> signIn = TakeSignInCookies();
    SetUpRendering(paths);
    // The login's web data: the stored sign-in cookie reaches the game page.
    platform::ConfigureWebData(paths.webDataFolder, paths.webCacheFolder);
    // The command line carries the launcher's window id as a signed 32-bit number.
    CGameWndDlg window(platform::XWindowId(static_cast<std::uint32_t>(args.frameWnd)), args.gameUrl,
                       std::move(signIn));
    return window.DoModal();
}
