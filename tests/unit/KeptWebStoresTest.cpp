/*
 * Checks MoveKeptWebStores, which moves the CacheStorage folder and the hsts-storage.sqlite
 * database with its companion files from an old web cache folder into a stores folder and returns
 * how many entries it moved. Each store moves whole, and only when the stores folder holds no part
 * of it; other entries, such as WebKitCache and desktop.ini, stay behind. TreeOf flattens both
 * folders into sorted lines so a whole before-and-after layout compares in one assertion.
 */
#include "platform/KeptWebStores.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

// Every entry under root with a file's content ("name=content", a folder as "name/", a link as
// "name->target"), sorted; empty when root is missing.
std::vector<std::string> TreeOf(const std::string& root) {
    std::vector<std::string> entries;
    if (!fs::exists(root)) {
        return entries;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // The link test must come first because is_directory follows a link to a folder and would
        // list it as a folder; the iterator doesn't descend into linked folders by default, so a
        // link's target contents never appear.
        if (entry.is_symlink()) {
            entries.push_back(name + "->" + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            entries.push_back(name + "/");
        } else {
            entries.push_back(name + "=" + ReadFile(entry.path().string()));
        }
    }
    // Directory iteration order is unspecified, so sorting makes the vectors comparable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void MakeTree(const std::string& root, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const fs::path path = fs::path(root) / file;
        fs::create_directories(path.parent_path());
        // Each file holds "old " plus its own relative path, so a listed line shows which file
        // ended up where.
        WriteFile(path.string(), "old " + file);
    }
}

struct MoveCase {
    const char* name;
    std::vector<std::string> oldFiles;  // in the web cache folder an earlier version filled
    std::vector<std::string> newFiles;  // already in the stores folder
    std::vector<std::string> oldAfter;
    std::vector<std::string> newAfter;
    int moved;  // entries of the old folder, a folder counting once
};

// The first case moves three entries: the CacheStorage folder, hsts-storage.sqlite and its -wal
// file. The second keeps the database in place because its -journal already sits in the new
// folder, so only CacheStorage moves.
const MoveCase kMoveCases[] = {
    {"an upgrade moves both stores and leaves the HTTP cache",
     {"CacheStorage/salt", "CacheStorage/ab/Version 16/Records/r1", "hsts-storage.sqlite",
      "hsts-storage.sqlite-wal", "WebKitCache/Version 17/salt", "desktop.ini"},
     {},
     {"WebKitCache/", "WebKitCache/Version 17/",
      "WebKitCache/Version 17/salt=old WebKitCache/Version 17/salt", "desktop.ini=old desktop.ini"},
     {"CacheStorage/", "CacheStorage/ab/", "CacheStorage/ab/Version 16/",
      "CacheStorage/ab/Version 16/Records/",
      "CacheStorage/ab/Version 16/Records/r1=old CacheStorage/ab/Version 16/Records/r1",
      "CacheStorage/salt=old CacheStorage/salt",
      "hsts-storage.sqlite-wal=old hsts-storage.sqlite-wal",
      "hsts-storage.sqlite=old hsts-storage.sqlite"},
     3},
    {"a store the new folder holds part of stays whole where it was",
     {"hsts-storage.sqlite", "hsts-storage.sqlite-journal", "CacheStorage/salt"},
     {"hsts-storage.sqlite-journal"},
     {"hsts-storage.sqlite-journal=old hsts-storage.sqlite-journal",
      "hsts-storage.sqlite=old hsts-storage.sqlite"},
     {"CacheStorage/", "CacheStorage/salt=old CacheStorage/salt",
      "hsts-storage.sqlite-journal=old hsts-storage.sqlite-journal"},
     1},
    {"the newer store is never replaced",
     {"CacheStorage/salt"},
     {"CacheStorage/other"},
     {"CacheStorage/", "CacheStorage/salt=old CacheStorage/salt"},
     {"CacheStorage/", "CacheStorage/other=old CacheStorage/other"},
     0},
    {"nothing to move makes no folder",
     {"WebKitCache/salt"},
     {},
     {"WebKitCache/", "WebKitCache/salt=old WebKitCache/salt"},
     {},
     0},
};

TEST(KeptWebStoresTest, MovesEachStoreWholeAndOnlyWhereNothingOfItIsYet) {
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string oldFolder = dir / "cache/web";
        const std::string newFolder = dir / "data/webdata/cache";
        fs::create_directories(oldFolder);
        MakeTree(oldFolder, c.oldFiles);
        // The stores folder exists only when a case puts files there, so the last case also shows
        // that moving nothing leaves it without entries.
        if (!c.newFiles.empty()) {
            MakeTree(newFolder, c.newFiles);
        }
        const int moved = platform::MoveKeptWebStores(oldFolder, newFolder);
        EXPECT_EQ(TreeOf(oldFolder), c.oldAfter);
        EXPECT_EQ(TreeOf(newFolder), c.newAfter);
        EXPECT_EQ(moved, c.moved);
    }
}

TEST(KeptWebStoresTest, ALinkMovesAsALinkAndItsTargetStays) {
    const TempDir dir;
    const std::string oldFolder = dir / "web";
    const std::string newFolder = dir / "stores";
    fs::create_directories(oldFolder);
    fs::create_directories(dir / "elsewhere");
    WriteFile(dir / "elsewhere/kept", "the player's");
    // CacheStorage in the old folder is a symbolic link to a folder outside both trees.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (oldFolder + "/CacheStorage").c_str()), 0);

    EXPECT_EQ(platform::MoveKeptWebStores(oldFolder, newFolder), 1);
    EXPECT_EQ(TreeOf(newFolder),
              (std::vector<std::string>{"CacheStorage->" + (dir / "elsewhere")}));
    // The link moved, not the folder it points at: its file is untouched and the old folder is
    // left empty.
    EXPECT_EQ(TreeOf(dir / "elsewhere"), (std::vector<std::string>{"kept=the player's"}));
    EXPECT_TRUE(TreeOf(oldFolder).empty());
}

}  // namespace
