#include "gui/LoginSteps.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "res/Artwork.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using namespace std::chrono_literals;

namespace login_steps {
namespace {

const std::string kTitle = "^Orvenna登录器$";

}  // namespace

// The local publisher site on a free port; returns its base address.
std::string StartSite(GuiSession& session, const std::string& variant,
                      const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {PUBLISHER_SITE, "--port", "0", "--login-variant", variant};
    args.insert(args.end(), arguments.begin(), arguments.end());
    Program& site = session.Launch("python3", args);
    const auto line =
        site.WaitForLine(std::regex("listening on http://127\\.0\\.0\\.1:[0-9]+"), 30s);
    EXPECT_TRUE(line) << site.Stderr();
    std::smatch match;
    if (!line || !std::regex_search(*line, match, std::regex("http://127\\.0\\.0\\.1:[0-9]+"))) {
        return {};
    }
    return match.str();
}

std::string SiteGet(const std::string& site, const std::string& path) {
    // Through Python: its standard library is all the site needs too.
    return testing_support::RunCommand(
               "python3 -c 'import sys, urllib.request; "
               "sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())' " +
               testing_support::ShellQuote(site + path))
        .output;
}

std::vector<std::string> BeaconValues(const std::string& site, const std::string& event) {
    const std::string log = SiteGet(site, "/__control/beacons");
    const std::regex record("\"event\": \"" + event + "\", \"value\": (null|\"([^\"]*)\")");
    std::vector<std::string> values;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), record);
         it != std::sregex_iterator(); ++it) {
        values.push_back((*it)[2]);
    }
    return values;
}

// Starts the program as the desktop entry does (or another program showing the login), and
// finds the splash and its popup.
Login StartLauncher(GuiSession& session, const std::string& site, const std::string& program,
                    const std::vector<std::string>& arguments, const gui_rig::EnvOverrides& env,
                    int scale) {
    Login login;
    gui_rig::EnvOverrides environment = env;
    environment.emplace_back("ORVENNA_PUBLISHER", site);
    login.program = &session.Launch(program, arguments, environment);
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (WindowId w : session.FindWindows({.name = kTitle, .viewableOnly = true})) {
                const auto area = session.Geometry(w);
                if (area && area->width == art::kSplash.width * scale &&
                    area->height == art::kSplash.height * scale) {
                    login.splash = w;
                } else if (area && area->width == art::kLoginPopup.width * scale &&
                           area->height == art::kLoginPopup.height * scale) {
                    login.popup = w;
                }
            }
            return login.splash != 0 && login.popup != 0;
        },
        30s))
        << login.program->Stderr();
    return login;
}

bool WaitForPageShown(Program& program) {
    // Shown once the update check that its first load starts has ended: until then the popup
    // takes no input.
    return program.WaitForLine(std::regex("login page shown"), 60s).has_value();
}

// The popup's place relative to the splash.
Point PopupOffset(GuiSession& session, const Login& login) {
    const Rect splash = *session.Geometry(login.splash);
    const Rect popup = *session.Geometry(login.popup);
    return {popup.x - splash.x, popup.y - splash.y};
}

// Signs in with the keyboard, as a player would: the page's first field has the focus.
void SignIn(GuiSession& session, const Login& login, const std::string& password) {
    ASSERT_TRUE(WaitForPageShown(*login.program));
    ASSERT_TRUE(session.ActivateWindow(login.popup));
    std::this_thread::sleep_for(500ms);  // the page's own focus handling after activation
    session.TypeText("demo");
    session.Key("Tab");
    session.TypeText(password);
    session.Key("Return");
}

}  // namespace login_steps
