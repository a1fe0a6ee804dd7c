// The uninstall as a user meets it: the installed program started with "-u", the question
// answered with the mouse, and the temporary copy doing the work.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "gui/rig/GuiSession.h"
#include "res/Artwork.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Installation {
    std::string dataHome;
    std::string program;  // the installed executable
    std::string res;
    std::string desktopEntry;
    std::string menuFolder;  // applications/Valdoro/Orvenna
    std::string cacheCopy;   // cache/pxqvtmpu.exe
};

Installation Install(GuiSession& session) {
    Program& setup = session.Launch(INSTALL_PROBE, {ORVENNA_EXE});
    EXPECT_EQ(setup.WaitExit(), 0) << setup.Stderr();
    const std::string data = session.DataHome();
    Installation i{data,
                   data + "/plexo/qv/orvenna",
                   data + "/plexo/qv/res",
                   session.DesktopDir() + "/Valdoro《Orvenna》.desktop",
                   data + "/applications/Valdoro/Orvenna",
                   data + "/cache/pxqvtmpu.exe"};
    EXPECT_TRUE(fs::is_regular_file(i.program));
    EXPECT_TRUE(fs::is_regular_file(i.res + "/systemset.ini"));
    EXPECT_TRUE(fs::is_regular_file(i.desktopEntry));
    EXPECT_TRUE(fs::is_regular_file(i.menuFolder + "/卸载-Orvenna.desktop"));
    return i;
}

// Starts the installed program the way its uninstall entry does and returns the question's area.
Rect AskToUninstall(GuiSession& session, const Installation& installation, Program*& asker) {
    asker = &session.Launch(installation.program, {"-u"});
    const auto window = session.FindWindow({.name = "^卸载$", .viewableOnly = true});
    EXPECT_TRUE(window) << asker->Stderr();
    if (!window) {
        return {};
    }
    EXPECT_TRUE(session.ActivateWindow(*window));
    return session.Geometry(*window).value_or(Rect{});
}

std::string TrashInfoPath(const std::string& dataHome, const std::string& name) {
    std::ifstream in(dataHome + "/Trash/info/" + name + ".trashinfo");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string content = text.str();
    if (!std::regex_search(content, match, std::regex("\nPath=([^\n]*)\n")) ||
        !std::regex_search(content, std::regex("\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T"))) {
        return {};
    }
    return match[1];
}

// Answers the question with OK and waits for the temporary copy to do its work and end.
void ExpectUninstalledAfterOk(GuiSession& session, const Installation& installation, Program& asker,
                              const Rect& box) {
    const art::Picture& ok = art::kMessageOk.normal;
    session.Click({box.x + 32 + ok.width / 2, box.y + 96 + ok.height / 2});
    EXPECT_EQ(asker.WaitExit(), 0);

    // The copy in the cache folder does the work and ends by itself.
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(installation.program); }, 30s))
        << asker.Stderr();
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& process : session.Processes()) {
                if (!process.argv.empty() && process.argv.front().rfind("-u ", 0) == 0) {
                    return false;
                }
            }
            return true;
        },
        30s));
    EXPECT_TRUE(fs::is_regular_file(installation.cacheCopy));

    const std::string trash = installation.dataHome + "/Trash/files/";
    for (const auto& [name, original] : std::vector<std::pair<std::string, std::string>>{
             {"res", installation.res},
             {"Valdoro《Orvenna》.desktop", installation.desktopEntry},
             {"卸载-Orvenna.desktop", installation.menuFolder + "/卸载-Orvenna.desktop"},
             {"Orvenna.desktop", installation.menuFolder + "/Orvenna.desktop"}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::exists(trash + name));
        EXPECT_FALSE(fs::exists(original));
        const std::string recorded = TrashInfoPath(installation.dataHome, name);
        EXPECT_FALSE(recorded.empty());
    }
    EXPECT_TRUE(fs::is_regular_file(trash + "res/systemset.ini"))
        << "the settings are in the Trash";
    EXPECT_FALSE(fs::exists(trash + "orvenna")) << "the program is deleted for good";
    EXPECT_FALSE(fs::exists(installation.menuFolder)) << "the emptied menu folders go too";
    EXPECT_FALSE(fs::exists(installation.dataHome + "/applications/Valdoro"));
    EXPECT_TRUE(fs::is_directory(installation.dataHome + "/plexo/qv"))
        << "the program folder stays";
}

TEST(UninstallModeTest, OkRemovesTheInstallationThroughTheTemporaryCopy) {
    GuiSession session;
    const Installation installation = Install(session);
    Program* asker = nullptr;
    const Rect box = AskToUninstall(session, installation, asker);
    ASSERT_EQ(box.width, art::kMessageBox.width);
    ExpectUninstalledAfterOk(session, installation, *asker, box);
}

// A newer build replaces the installed file while the question waits (as a newer program's
// first start or the update hand-off does): the running program's file is then gone from its
// folder, and the uninstall must still find the program by its path.
TEST(UninstallModeTest, OkStillWorksAfterTheProgramFileWasReplaced) {
    GuiSession session;
    const Installation installation = Install(session);
    Program* asker = nullptr;
    const Rect box = AskToUninstall(session, installation, asker);
    ASSERT_EQ(box.width, art::kMessageBox.width);
    const std::string replacement = installation.program + ".new";
    fs::copy_file(ORVENNA_EXE, replacement);
    fs::rename(replacement, installation.program);
    ExpectUninstalledAfterOk(session, installation, *asker, box);
}

TEST(UninstallModeTest, CancelChangesNothingAndStartsNothing) {
    GuiSession session;
    const Installation installation = Install(session);
    Program* asker = nullptr;
    const Rect box = AskToUninstall(session, installation, asker);
    ASSERT_EQ(box.width, art::kMessageBox.width);
    const art::Picture& cancel = art::kMessageCancel.normal;
    session.Click({box.x + 120 + cancel.width / 2, box.y + 96 + cancel.height / 2});
    EXPECT_EQ(asker->WaitExit(), 0);
    std::this_thread::sleep_for(1s);  // room for a copy that should not come
    EXPECT_TRUE(session.Processes().empty());
    EXPECT_FALSE(fs::exists(installation.cacheCopy));
    EXPECT_TRUE(fs::is_regular_file(installation.program));
    EXPECT_TRUE(fs::is_regular_file(installation.res + "/systemset.ini"));
    EXPECT_TRUE(fs::is_regular_file(installation.desktopEntry));
    EXPECT_TRUE(fs::is_regular_file(installation.menuFolder + "/Orvenna.desktop"));
    EXPECT_FALSE(fs::exists(installation.dataHome + "/Trash"));
}

}  // namespace
