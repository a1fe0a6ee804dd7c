// Which paths the uninstall proper and the update hand-off may act on: only a file directly
// inside the user data folder, however the texts spell the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

namespace {

TEST(DirectlyInsideFolderTest, OnlyAFileDirectlyInsideTheUserDataFolderQualifies) {
    testing_support::TempDir root;
    const std::string folder = root / "share/plexo/qv/";
    ASSERT_TRUE(platform::MakeFolderWithParents(folder + "res", 0755));
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {folder + "orvenna", true},
        {folder + "or venna 2", true},
        {folder + "/orvenna", true},  // a doubled "/" names the same folder
        {folder + "res/systemset.ini", false},
        {folder + "res", true},  // a folder name passes here; only files are ever deleted
        {folder, false},
        {folder + ".", false},
        {folder + "..", false},
        {folder + "../qv/orvenna", true},  // the same folder on disk
        {folder + "missing/orvenna", false},
        {root / "share/plexo/orvenna", false},
        {root / "share/plexo/qv", false},
        {"/home/user/important", false},
        {" " + folder + "orvenna", false},
        {"orvenna", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsDirectlyInsideFolder(c.path, folder), c.inside) << c.path;
    }
    EXPECT_TRUE(platform::IsDirectlyInsideFolder(folder + "orvenna", root / "share/plexo/qv"))
        << "without the trailing /";
    EXPECT_FALSE(platform::IsDirectlyInsideFolder("/orvenna", ""));
    EXPECT_FALSE(platform::IsDirectlyInsideFolder(folder + "orvenna", root / "share/plexo/none/"));
}

// The executable's path comes resolved from the kernel; the user data folder may be reached
// through a linked home or data folder.
TEST(DirectlyInsideFolderTest, AFolderReachedThroughALinkIsTheSameFolder) {
    testing_support::TempDir root;
    ASSERT_TRUE(platform::MakeFolderWithParents(root / "real/share/plexo/qv", 0755));
    ASSERT_EQ(::symlink((root / "real").c_str(), (root / "home").c_str()), 0);
    ASSERT_EQ(::symlink((root / "real/share").c_str(), (root / "data").c_str()), 0);
    const std::string resolved = root / "real/share/plexo/qv/orvenna";
    for (const std::string& folder :
         {root / "home/share/plexo/qv/", root / "data/plexo/qv/", root / "data//plexo/qv/"}) {
        EXPECT_TRUE(platform::IsDirectlyInsideFolder(resolved, folder)) << folder;
        EXPECT_TRUE(
            platform::IsDirectlyInsideFolder(folder + "orvenna", root / "real/share/plexo/qv/"))
            << folder;
    }
}

}  // namespace
