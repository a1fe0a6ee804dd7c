/*
 * Checks how AppPaths is built. MakeAppPaths gets fixed data, cache and desktop folders plus a
 * program path, so every derived path can be compared to a literal. The live process is then
 * checked against its XDG data folder and /proc/self/exe. ExecutablePathFromLink is checked for
 * dropping a trailing " (deleted)" marker.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/AppPaths.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

namespace {

TEST(AppPathsTest, EveryPathComesFromTheBaseFoldersAndTheRunningProgram) {
    const AppPaths paths = MakeAppPaths({"/d", "/c", "/desk"}, "/opt/games/orvenna-1.0");
    EXPECT_EQ(paths.appData, "/d");
    EXPECT_EQ(paths.userDataFolder, "/d/plexo/qv/");
    EXPECT_EQ(paths.resourceFolder, "/d/plexo/qv/res");
    // The doubled slash is part of the expected value, and the next line ties it to what
    // SettingsFileIn builds from the user data folder.
    EXPECT_EQ(paths.settingsFile, "/d/plexo/qv/res//systemset.ini");
    EXPECT_EQ(paths.settingsFile, SettingsFileIn(paths.userDataFolder));
    EXPECT_EQ(paths.updateLog, "/d/plexo/qv/res/update.log");
    EXPECT_EQ(paths.cacheFolder, "/d/cache");
    EXPECT_EQ(paths.uninstallCopy, "/d/cache/pxqvtmpu.exe");
    EXPECT_EQ(paths.runningExecutable, "/opt/games/orvenna-1.0");
    // The installed program keeps the running program's file name, orvenna-1.0, but sits under the
    // data folder.
    EXPECT_EQ(paths.installedExecutable, "/d/plexo/qv/orvenna-1.0");
    EXPECT_EQ(paths.desktopFolder, "/desk");
    EXPECT_EQ(paths.applicationsFolder, "/d/applications");
    EXPECT_EQ(paths.menuPublisherFolder, "/d/applications/Valdoro");
    EXPECT_EQ(paths.menuGameFolder, "/d/applications/Valdoro/Orvenna");
    EXPECT_EQ(paths.webDataFolder, "/d/plexo/qv/webdata");
    // Only the web cache folder is built from the second base folder, /c.
    EXPECT_EQ(paths.webCacheFolder, "/c/plexo/qv/web");
}

TEST(AppPathsTest, ThisProcessUsesItsXdgFoldersAndItsOwnProgramFile) {
    const AppPaths paths = AppPathsOfThisProcess();
    EXPECT_EQ(paths.userDataFolder, testing_support::DataHome() + "/plexo/qv/");
    EXPECT_TRUE(platform::IsSameFile(paths.runningExecutable, "/proc/self/exe"));
}

TEST(AppPathsTest, AReplacedProgramFileKeepsItsPath) {
    EXPECT_EQ(platform::ExecutablePathFromLink("/d/plexo/qv/orvenna (deleted)"),
              "/d/plexo/qv/orvenna");
    EXPECT_EQ(platform::ExecutablePathFromLink("/d/plexo/qv/orvenna"), "/d/plexo/qv/orvenna");
    // A link text that is nothing but the marker keeps it, so the marker is stripped only when a
    // name comes before it.
    EXPECT_EQ(platform::ExecutablePathFromLink(" (deleted)"), " (deleted)");
}

}  // namespace
