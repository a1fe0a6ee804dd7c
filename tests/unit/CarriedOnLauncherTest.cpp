// A launcher that carries on after a failed hand-off runs from the downloaded build in the
// cache folder: where its own update check downloads, which file it starts as its game host
// and as a fresh launcher, and how it knows its own file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/AppPaths.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "support/TestSupport.h"
#include "update/DownloadPlace.h"
#include "update/ProgramToStart.h"
#include "update/UpdateSignature.h"

namespace {

using testing_support::TempDir;

TEST(CarriedOnLauncherTest, TheRunningProgramIsKnownByItsFileNotItsName) {
    TempDir dir;
    const std::string running = platform::GetRunningExecutablePath();
    ASSERT_TRUE(platform::CopyFileReplacing(running, dir / "copy"));
    ASSERT_EQ(::symlink(running.c_str(), (dir / "link").c_str()), 0);
    const struct {
        std::string path;
        bool running;
    } cases[] = {
        {running, true},          {"/proc/self/exe", true},
        {dir / "link", true},      // another name of the same file
        {dir / "copy", false},     // the same bytes in another file
        {dir / "missing", false},  // nothing there
        {dir.Path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::IsRunningProgram(c.path), c.running);
    }
}

TEST(CarriedOnLauncherTest, ACheckDownloadsBesideTheRunningProgramNeverOverIt) {
    const struct {
        const char* usual;
        const char* alternate;
    } names[] = {
        {"/d/cache/pxqvtmp.exe", "/d/cache/pxqvtmp2.exe"},
        {"/d/my.data/cache/build", "/d/my.data/cache/build2"},
        {"/d/cache/.hidden", "/d/cache/.hidden2"},
        {"/d/cache/a.b.exe", "/d/cache/a.b2.exe"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.usual);
        EXPECT_EQ(AlternateDownloadPath(n.usual), n.alternate);
        EXPECT_EQ(ChooseDownloadPath(n.usual, false), n.usual);
        EXPECT_EQ(ChooseDownloadPath(n.usual, true), n.alternate);
    }
}

TEST(CarriedOnLauncherTest, OnlyAnIntactSignedDownloadIsStartedAndOnlyAsTheGameHost) {
    constexpr auto kRunning = ProgramChoice::Running;
    constexpr auto kInstalled = ProgramChoice::Installed;
    const struct {
        const char* name;
        RunningProgramFacts facts;
        ProgramChoice host;
        ProgramChoice launcher;
    } cases[] = {
        // The installed program, or one the player started from elsewhere: itself.
        {"not a download", {false, false}, kRunning, kRunning},
        {"not a download, signed", {false, true}, kRunning, kRunning},
        // The copy failed (full disk, read-only folder) or the new launcher did not start: the
        // build this launcher is, verified again, shows the game.
        {"intact signed download", {true, true}, kRunning, kInstalled},
        // Deleted, replaced by another download, or its signature gone or not matching.
        {"spoilt download", {true, false}, kInstalled, kInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseProgramToStart(StartRole::GameHost, c.facts), c.host);
        EXPECT_EQ(ChooseProgramToStart(StartRole::Launcher, c.facts), c.launcher);
    }
}

TEST(CarriedOnLauncherTest, ADownloadThatIsNotTheRunningProgramIsNeverStarted) {
    // A file at the download's place that this process does not run from (a partial
    // download, say) is passed over for the installed program, signature or not.
    TempDir data;
    ASSERT_TRUE(platform::MakeFolderWithParents(data / "cache", 0755));
    AppPaths paths = MakeAppPaths({data.Path(), data / "xdg-cache", data / "Desktop"},
                                  data / "cache/pxqvtmp.exe");
    paths.installedExecutable = data / "plexo/qv/orvenna";
    ASSERT_TRUE(
        platform::CopyFileReplacing(platform::GetRunningExecutablePath(), paths.runningExecutable));
    for (const auto role : {StartRole::GameHost, StartRole::Launcher}) {
        EXPECT_EQ(ProgramToStart(role, paths, TrustedUpdateKeys()), paths.installedExecutable);
    }
    // The installed program starts itself.
    const AppPaths installed = MakeAppPaths({data.Path(), data / "xdg-cache", data / "Desktop"},
                                            data / "plexo/qv/orvenna");
    for (const auto role : {StartRole::GameHost, StartRole::Launcher}) {
        EXPECT_EQ(ProgramToStart(role, installed, TrustedUpdateKeys()), data / "plexo/qv/orvenna");
    }
}

}  // namespace
