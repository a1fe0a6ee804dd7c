// The sign-in reaches the game whatever cookie the publisher sets: the real launcher signs in
// on the local publisher site set to each kind of cookie, and the site's record of the game
// host's request for the game page shows the cookie it carried.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Program;
using gui_rig::WaitUntil;
using namespace std::chrono_literals;

namespace {

using login_steps::SiteGet;

struct CookieKind {
    const char* kind;  // the site's --session-cookie
    // Signed in on this host name instead of 127.0.0.1: a cookie for a parent domain needs
    // one (*.localhost is the loopback address, as GLib resolves it).
    const char* loginHost;
    // The game page's host, when the site sends the game to another host of the domain.
    const char* gameHost;
};

// The kind alone in the test's name and messages.
void PrintTo(const CookieKind& kind, std::ostream* out) {
    *out << kind.kind;
}

std::string PrintKind(const testing::TestParamInfo<CookieKind>& info) {
    return info.param.kind;
}

std::string ReadProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SignInCookieTest : public testing::TestWithParam<CookieKind> {};

TEST_P(SignInCookieTest, TheGameHostsRequestForTheGamePageCarriesTheCookie) {
    const CookieKind& kind = GetParam();
    GuiSession session({.tray = true});
    const std::string site =
        login_steps::StartSite(session, "plain", {"--session-cookie", kind.kind});
    ASSERT_FALSE(site.empty());
    const std::string publisher =
        std::regex_replace(site, std::regex("127\\.0\\.0\\.1"), kind.loginHost);
    const login_steps::Login login = login_steps::StartLauncher(session, publisher);
    ASSERT_NE(login.splash, 0u);
    ASSERT_TRUE(login_steps::WaitForPageShown(*login.program)) << login.program->Stderr();
    login_steps::SignIn(session, login, "orvenna");
    Program& program = *login.program;
    ASSERT_TRUE(program.WaitForLine(std::regex("game host attached"), 60s)) << program.Stderr();

    // The site answers the game page only to a request with a valid session cookie (403
    // "请先登录" otherwise); the launcher never asks for it itself, the host does.
    const std::regex gameRequest(
        "\"target\": \"/game/play_gamecode\\.php\\?token=([0-9a-f]{32})&[^\"]*\", \"path\": "
        "\"[^\"]*\", \"status\": ([0-9]+)[^}]*\"headers\": \\{([^}]*)\\}");
    std::string requests;
    std::smatch game;
    ASSERT_TRUE(WaitUntil(
        [&] {
            requests = SiteGet(site, "/__control/requests");
            return std::regex_search(requests, game, gameRequest);
        },
        30s))
        << requests;
    const std::string token = game[1].str();
    const std::string headers = game[3].str();
    EXPECT_EQ(game[2].str(), "200") << headers;
    EXPECT_TRUE(std::regex_search(
        headers, std::regex("\"Cookie\": \"([^\"]*; )?qvsession=" + token + "(;|\")")))
        << headers;
    EXPECT_TRUE(std::regex_search(
        headers, std::regex(std::string("\"Host\": \"") + kind.gameHost + ":[0-9]+\"")))
        << headers;
    // Exactly one request for the game page, and it was the one above.
    const std::regex anyGameRequest("\"path\": \"/game/play_gamecode\\.php\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(requests.begin(), requests.end(), anyGameRequest),
                            std::sregex_iterator()),
              1)
        << requests;

    // The cookie's value is a secret: no command line, environment or debug line of the
    // launcher, the host or what they started shows it.
    EXPECT_EQ(program.Stderr().find(token), std::string::npos) << program.Stderr();
    int looked = 0;
    for (const auto& process : session.Processes()) {
        for (const char* file : {"cmdline", "environ"}) {
            const std::string text = ReadProcFile(process.pid, file);
            looked += text.empty() ? 0 : 1;
            EXPECT_EQ(text.find(token), std::string::npos)
                << file << " of " << process.pid << ": "
                << (process.argv.empty() ? "" : process.argv[0]);
        }
    }
    // The launcher, the host, their engines' helpers and the site.
    EXPECT_GE(looked, 2 * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SignInCookieTest,
    testing::Values(
        // A stored cookie (with a lifetime), as before: it reaches the host through the
        // cookie store the two engines share.
        CookieKind{"lifetime", "127.0.0.1", "127\\.0\\.0\\.1"},
        // Session cookies, which live only in the launcher's engine: host-only ones...
        CookieKind{"session", "127.0.0.1", "127\\.0\\.0\\.1"},
        CookieKind{"httponly", "127.0.0.1", "127\\.0\\.0\\.1"},
        CookieKind{"lax", "127.0.0.1", "127\\.0\\.0\\.1"},
        CookieKind{"strict", "127.0.0.1", "127\\.0\\.0\\.1"},
        // ...and one for the whole domain, signed in on one host and played on another.
        CookieKind{"domain", "login.orvenna.localhost", "game\\.orvenna\\.localhost"}),
    PrintKind);

}  // namespace
