// Moving to the user's Trash, checked against the Trash's own records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TrashRecords.h"
#include "platform/FileSystem.h"
#include "setup/RecycleBin.h"
#include "support/TestSupport.h"

using testing_support::HomeFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(RecycleBinTest, TrashesFilesFoldersAndLinksAndReportsWhatItCouldNot) {
    const std::string home = HomeFolder();
    WriteFile(home + "/file", "f");
    ASSERT_EQ(::mkdir((home + "/folder").c_str(), 0755), 0);
    WriteFile(home + "/folder/inner", "i");
    // The link points at the folder, so trashing the link must leave the folder and its file in
    // place.
    ASSERT_EQ(::symlink((home + "/folder").c_str(), (home + "/link").c_str()), 0);

    EXPECT_TRUE(DeleteToRecycleBin(home + "/link"));
    EXPECT_EQ(ReadFile(home + "/folder/inner"), "i") << "a link goes, not what it points to";
    // The folder goes to the Trash whole: its inner file can still be read under the Trash's files
    // folder.
    EXPECT_TRUE(RemoveAndNotify(home + "/folder"));
    EXPECT_TRUE(DeleteToRecycleBin(home + "/file"));
    ExpectTrashed(home + "/file");
    ExpectTrashed(home + "/folder");
    EXPECT_EQ(ReadFile(TrashFiles() + "/folder/inner"), "i");

    // the same name again gets a name of its own in the Trash
    WriteFile(home + "/file", "second");
    // The earlier "file" keeps its Trash name and content "f", so this second one must get another
    // name.
    EXPECT_TRUE(DeleteToRecycleBin(home + "/file"));
    EXPECT_EQ(ReadFile(TrashFiles() + "/file"), "f");
    // Four entries: the link, the folder, the first file and the second file under its own name.
    EXPECT_EQ(platform::ListFolder(TrashFiles())->size(), 4u);

    // A path that does not exist and an empty path both report failure.
    EXPECT_FALSE(DeleteToRecycleBin(home + "/never-was"));
    EXPECT_FALSE(RemoveAndNotify(""));
}

TEST(RecycleBinTest, AnItemTheTrashRefusesStays) {
    // Another file system without a trash folder of its own, where GIO refuses to trash.
    struct stat shm {};
    struct stat home {};
    // Only a writable /dev/shm on a device other than the home folder's can show a refusal.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(HomeFolder().c_str(), &home) != 0 ||
        shm.st_dev == home.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no separate writable /dev/shm";
    }
    testing_support::ScopedEnv tmp("TMPDIR", "/dev/shm");
    TempDir onShm;
    const std::string file = onShm / "keep";
    WriteFile(file, "k");
    const bool trashed = DeleteToRecycleBin(file);
    // A system that trashes here leaves nothing to check, so the test skips instead of failing.
    if (trashed) {
        GTEST_SKIP() << "this system trashes on /dev/shm";
    }
    EXPECT_EQ(ReadFile(file), "k");
}

}  // namespace
