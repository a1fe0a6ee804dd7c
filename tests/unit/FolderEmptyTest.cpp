/*
 * Checks IsFolderEmpty. A fresh folder and a path that does not exist count as empty, while a
 * hidden file or a subfolder makes the folder non-empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "setup/FolderEmpty.h"
#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FolderEmptyTest, SeesAnyEntry) {
    TempDir dir;
    EXPECT_TRUE(IsFolderEmpty(dir.Path()));
    EXPECT_TRUE(IsFolderEmpty(dir / "does-not-exist"));
    WriteFile(dir / ".hidden", "");
    EXPECT_FALSE(IsFolderEmpty(dir.Path()));
    ::unlink((dir / ".hidden").c_str());
    platform::MakeFolder(dir / "sub");
    EXPECT_FALSE(IsFolderEmpty(dir.Path()));
    EXPECT_TRUE(IsFolderEmpty(dir / "sub"));
}

}  // namespace
