// Chinese input through a real input method daemon (fcitx5 or ibus, pinyin): the committed text
// reaches the login page's account field and the game page's chat line, and the daemon hears the
// caret's place on the screen, so its candidate window stands at the caret.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "gui/rig/InputMethod.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::InputMethod;
using gui_rig::InputMethodKind;
using gui_rig::Point;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using namespace std::chrono_literals;

namespace {

using login_steps::BeaconValues;
using login_steps::SiteGet;

// The login page lies in the popup below its see-through top strip, this many pixels down.
constexpr int kLoginPageTop = 9;
// How far the caret the daemon hears may stand from the one the page measures: the page
// measures its text with the field's font, the engine places the caret on whole pixels.
constexpr int kCaretSlack = 3;

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    static const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it) {
        numbers.push_back(std::stoi(it->str()));
    }
    return numbers;
}

// A text field of the page, on the screen: its box, and every caret x it reported.
struct Field {
    Rect box;
    std::vector<int> carets;
};

Field FieldOnScreen(const std::string& site, const std::string& id, Point page) {
    Field field;
    const auto boxes = BeaconValues(site, "field-" + id);
    if (!boxes.empty()) {
        const std::vector<int> edges = Numbers(boxes.back());  // left, top, right, bottom
        if (edges.size() == 4) {
            field.box = {page.x + edges[0], page.y + edges[1], edges[2] - edges[0],
                         edges[3] - edges[1]};
        }
    }
    for (const std::string& caret : BeaconValues(site, "caret-" + id)) {
        const std::vector<int> place = Numbers(caret);  // x, the field's top and bottom
        if (!place.empty()) {
            field.carets.push_back(page.x + place.front());
        }
    }
    return field;
}

bool HasText(const std::string& site, const std::string& id, const std::string& text) {
    for (const std::string& value : BeaconValues(site, "text-" + id)) {
        if (value == text) {
            return true;
        }
    }
    return false;
}

// How near the caret the candidate list must stand.
enum class Nearness {
    // Below the field's line: where it stands for the first composition after the page has
    // shown. The engine tells the input method of a caret place only when it moves, and the
    // place it told while the login page loaded can be a few pixels off (fcitx5 then shows its
    // list some 12 pixels high, over the field's lower half, until the caret first moves).
    OnTheField,
    // Right below the caret, to a few pixels.
    AtTheCaret,
};

// With pinyin on and the field focused: types "nihao", checks where the daemon was told the
// caret is and where it put its candidate window, then commits the first candidate with Space
// and checks that the page's field then holds expected.
void ComposeNihao(GuiSession& session, InputMethod& im, const std::string& site,
                  const std::string& id, Point page, Nearness nearness,
                  const std::string& expected) {
    session.TypeText("nihao");
    // The module tells the daemon of the caret as it moves, and the daemon moves its list to the
    // caret it knows when it next changes the list (ibus's panel may lag one place behind):
    // wait until the list stands right below one of the places told.
    std::optional<Rect> cursor;
    Rect list;
    const bool listAtACaret = WaitUntil(
        [&] {
            const auto candidates = im.CandidateWindow();
            list = candidates ? session.Geometry(*candidates).value_or(Rect{}) : Rect{};
            for (const Rect& told : im.CursorRects()) {
                if (candidates && std::abs(list.x - told.x) <= kCaretSlack &&
                    std::abs(list.y - (told.y + told.height)) <= kCaretSlack) {
                    cursor = told;
                }
            }
            return cursor.has_value();
        },
        20s);
    std::string told;
    for (const Rect& rect : im.CursorRects()) {
        told += " " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                std::to_string(rect.width) + "x" + std::to_string(rect.height);
    }
    ASSERT_TRUE(listAtACaret) << "list at " << list.x << "," << list.y << " " << list.width << "x"
                              << list.height << "; carets told:" << told;
    EXPECT_GT(cursor->height, 0);
    const std::string place = "caret told at " + std::to_string(cursor->x) + "," +
                              std::to_string(cursor->y) + " " + std::to_string(cursor->height) +
                              " high";

    Field field;
    if (nearness == Nearness::OnTheField) {
        ASSERT_TRUE(WaitUntil([&] {
            field = FieldOnScreen(site, id, page);
            return field.box.width > 0;
        }));
        const int middle = cursor->y + cursor->height / 2;
        EXPECT_TRUE(field.box.Contains(Point{cursor->x, middle}))
            << place << ", field " << field.box.x << "," << field.box.y << " " << field.box.width
            << "x" << field.box.height;
    } else {
        // The caret the list stands at is the page's: on one of the places the page reported
        // during the composition (its start or the end of the text being composed: the engines
        // differ), and as high as the field's line, which a one-line field centres.
        int nearest = 0;
        const bool onAPageCaret = WaitUntil([&] {
            field = FieldOnScreen(site, id, page);
            for (int x : field.carets) {
                nearest = std::abs(x - cursor->x) < std::abs(nearest - cursor->x) ? x : nearest;
            }
            return std::abs(nearest - cursor->x) <= kCaretSlack;
        });
        EXPECT_TRUE(onAPageCaret) << place << ", nearest page caret " << nearest;
        const int middle = cursor->y + cursor->height / 2;
        const int fieldMiddle = field.box.y + field.box.height / 2;
        EXPECT_LE(std::abs(middle - fieldMiddle), kCaretSlack)
            << place << ", field from " << field.box.y << " to " << field.box.y + field.box.height;
    }

    session.Key("space");
    EXPECT_TRUE(WaitUntil([&] { return HasText(site, id, expected); }, 20s))
        << SiteGet(site, "/__control/beacons");
    EXPECT_TRUE(WaitUntil([&] { return !im.CandidateWindow(); }));
}

// With the field focused and empty: switches pinyin on and types 你好 twice.
void TypeNihaoTwiceInto(GuiSession& session, InputMethod& im, const std::string& site,
                        const std::string& id, Point page) {
    ASSERT_TRUE(im.SwitchToPinyin());
    ComposeNihao(session, im, site, id, page, Nearness::OnTheField, "你好");
    ComposeNihao(session, im, site, id, page, Nearness::AtTheCaret, "你好你好");
}

}  // namespace

namespace gui_rig {
void PrintTo(InputMethodKind kind, std::ostream* out) {
    *out << (kind == InputMethodKind::Fcitx5 ? "fcitx5" : "ibus");
}
}  // namespace gui_rig

namespace {

std::string Name(const testing::TestParamInfo<InputMethodKind>& info) {
    return info.param == InputMethodKind::Fcitx5 ? "fcitx5" : "ibus";
}

class ChineseInputTest : public testing::TestWithParam<InputMethodKind> {};

TEST_P(ChineseInputTest, PinyinReachesTheLoginPagesAccountFieldWithItsListAtTheCaret) {
    GuiSession session;
    InputMethod im(session, GetParam());
    const std::string site = login_steps::StartSite(session, "plain", {"--text-fields"});
    const login_steps::Login login =
        login_steps::StartLauncher(session, site, ORVENNA_EXE, {"1"}, im.ProgramEnvironment());
    ASSERT_NE(login.popup, 0u);
    ASSERT_TRUE(login_steps::WaitForPageShown(*login.program));
    ASSERT_TRUE(session.ActivateWindow(login.popup));
    // The account field takes the focus on its own (autofocus).
    ASSERT_TRUE(WaitUntil([&] { return !BeaconValues(site, "caret-account").empty(); }, 20s));

    const Rect popup = *session.Geometry(login.popup);
    TypeNihaoTwiceInto(session, im, site, "account", {popup.x, popup.y + kLoginPageTop});
}

TEST_P(ChineseInputTest, PinyinReachesTheGamePagesChatLineWithItsListAtTheCaret) {
    GuiSession session;
    InputMethod im(session, GetParam());
    const std::string site = login_steps::StartSite(session, "plain", {"--text-fields"});
    const login_steps::Login login =
        login_steps::StartLauncher(session, site, ORVENNA_EXE, {"1"}, im.ProgramEnvironment());
    ASSERT_NE(login.popup, 0u);
    // Pinyin is still off: the sign-in is typed as plain keys.
    login_steps::SignIn(session, login, "orvenna");
    ASSERT_TRUE(login.program->WaitForLine(std::regex("game host fit"), 60s))
        << "launcher's exit code (-1: still runs): " << login.program->WaitExit(0ms).value_or(-1)
        << "\n"
        << login.program->Stderr();

    // Restored (a double click on the strip), the launcher's window stands away from the
    // screen's corner, so a caret place counted from the plug's own window instead of the
    // screen would show in both directions.
    const auto window = session.FindWindow({.name = "^Orvenna登录器$", .viewableOnly = true});
    ASSERT_TRUE(window);
    const Rect maximised = *session.Geometry(*window);
    session.DoubleClick({maximised.x + maximised.width / 3, maximised.y + 15});
    ASSERT_TRUE(WaitUntil([&] {
        const auto area = session.Geometry(*window);
        return area && area->x > 0 && area->y > 0;
    }));

    // The game page fills the host's plug, which lies in the launcher's window below the strip.
    pid_t host = 0;
    for (const auto& process : session.Processes()) {
        if (process.argv.size() == 1 && process.argv[0].find(" -frameWnd=") != std::string::npos) {
            host = process.pid;
        }
    }
    ASSERT_NE(host, 0);
    const auto plug = session.FindWindow({.pid = host, .viewableOnly = true});
    ASSERT_TRUE(plug);
    const Rect page = *session.Geometry(*plug);
    ASSERT_GT(page.x, 0);
    ASSERT_GT(page.y, session.Geometry(*window)->y) << "the plug should lie below the strip";

    ASSERT_TRUE(WaitUntil([&] { return !BeaconValues(site, "field-chat").empty(); }, 20s));
    const Field chat = FieldOnScreen(site, "chat", {page.x, page.y});
    session.Click(chat.box.Center());
    ASSERT_TRUE(WaitUntil([&] { return !BeaconValues(site, "caret-chat").empty(); }, 20s));

    TypeNihaoTwiceInto(session, im, site, "chat", {page.x, page.y});
}

INSTANTIATE_TEST_SUITE_P(InputMethods, ChineseInputTest,
                         testing::Values(InputMethodKind::Fcitx5, InputMethodKind::IBus), Name);

}  // namespace
