/*
 * Tests platform::CleanFolder, which empties a folder tree and reports through a callback of debug
 * lines. It keeps every entry named desktop.ini in any letter case, a folder of that name with its
 * contents too, plus the folders leading to one. The helpers build trees under a TempDir, run the
 * pass and list what is left. The callback doubles as a hook that fires mid-pass to change
 * permissions or swap folders for links. This lets the tests check that the pass restores missing
 * permissions, never follows links, keeps going after a failed deletion and holds few descriptors
 * even on deep trees.
 */
#include "platform/CacheFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

// Every entry under root, as sorted paths relative to it, links not followed.
std::vector<std::string> TreeOf(const std::string& root) {
    std::vector<std::string> entries;
    // recursive_directory_iterator does not follow directory links by default, so a link is listed
    // itself but its target's contents are not. It throws when root is missing.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.push_back(fs::relative(entry.path(), root).string());
    }
    // Sorted so the result compares equal to a literal list whatever order the directory returns
    // entries in.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// create_directories makes every missing parent too, so one call builds a whole chain such as
// a/b/c.
void MakeFolders(const std::string& path) {
    fs::create_directories(path);
}

// Collects the pass's lines in order; the bool result is written back only when the caller passes
// somewhere to put it.
std::vector<std::string> Clean(const std::string& folder, bool* result = nullptr) {
    std::vector<std::string> lines;
    const bool cleaned =
        platform::CleanFolder(folder, [&](const std::string& line) { lines.push_back(line); });
    if (result != nullptr) {
        *result = cleaned;
    }
    return lines;
}

// The exact line the pass writes on entering a folder, CR LF included. Tests compare lines against
// it to act at that moment.
std::string EnteringLine(const std::string& path) {
    return "开始清理" + path + "文件夹\r\n";
}

int OpenDescriptorCount() {
    // Counts the entries of /proc/self/fd, which include the descriptor this iterator itself
    // holds. Callers only compare two counts taken the same way, so that extra one cancels out.
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// Keeps one file from being deleted by the pass. As root, nothing but the immutable flag stops a
// deletion; anyone else loses the right to delete in the file's folder once the pass has opened
// that folder (the pass gives a folder the owner's rwx only when it opens it).
class UndeletableFile {
public:
    // Writes the file first, then picks a way to hold it. For a non-root user nothing more happens
    // here: the hold comes later from OnLine, and EACCES is the error the deletion then reports.
    explicit UndeletableFile(std::string path) : m_path(std::move(path)) {
        WriteFile(m_path, "held");
        if (::geteuid() != 0) {
            m_expectedError = EACCES;
            return;
        }
        // As root, the file is opened so the immutable flag can be set through the inode-flags
        // ioctl. If the open or either ioctl fails, m_expectedError stays 0 and the tests using
        // this skip.
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            if (::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0) {
                m_expectedError = EPERM;
            }
        }
    }
    // Clears the immutable flag again before closing, so TempDir can remove the file when the test
    // ends.
    ~UndeletableFile() {
        if (m_fd >= 0) {
            int flags = 0;
            if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        }
    }

    // 0 when the file system refuses the immutable flag to root.
    int ExpectedError() const { return m_expectedError; }

    // To be called with each debug line of the pass.
    void OnLine(const std::string& line) const {
        // Fires when the pass announces entering the file's folder, which is after the pass has
        // given that folder its owner bits. The 0555 set here therefore stays in force while the
        // folder's files are deleted.
        const std::string folder = fs::path(m_path).parent_path().string();
        if (::geteuid() != 0 && line == EnteringLine(folder)) {
            ::chmod(folder.c_str(), 0555);
        }
    }

private:
    std::string m_path;
    // Open only as root, so the destructor can clear the flag; -1 otherwise.
    int m_fd = -1;
    // EACCES for a non-root run, EPERM once root has set the flag, otherwise 0.
    int m_expectedError = 0;
};

// Covers exact, case-insensitive name matching: desktop.ini.bak and my-desktop.ini go. A folder
// named desktop.ini stays whole, a read-only folder is emptied except for its desktop.ini, and
// files lacking write or even read bits are deleted anyway.
TEST(CacheFolderTest, KeepsEveryDesktopIniAndDeletesEverythingElse) {
    TempDir dir;
    const std::string root = dir / "web";
    MakeFolders(root + "/a/b/c");
    MakeFolders(root + "/x/y/z");
    MakeFolders(root + "/e/desktop.ini");
    MakeFolders(root + "/ro");
    WriteFile(root + "/desktop.ini", "kept");
    WriteFile(root + "/Desktop.INI", "kept too");
    WriteFile(root + "/desktop.ini.bak", "");
    WriteFile(root + "/my-desktop.ini", "");
    WriteFile(root + "/page.html", "<p>");
    WriteFile(root + "/a/DESKTOP.ini", "");
    WriteFile(root + "/a/file", "");
    WriteFile(root + "/a/b/other.txt", "");
    WriteFile(root + "/a/b/c/desktop.ini", "");
    WriteFile(root + "/x/y/z/file", "");
    WriteFile(root + "/x/y/file", "");
    WriteFile(root + "/e/desktop.ini/inside.txt", "");
    WriteFile(root + "/e/gone.txt", "");
    WriteFile(root + "/ro/desktop.ini", "");
    WriteFile(root + "/ro/gone.txt", "");
    ::chmod((root + "/ro").c_str(), 0555);
    for (const char* name : {"/readonly.txt", "/no-bits.txt", "/a/b/c/ro.bin"}) {
        WriteFile(root + name, "x");
    }
    ::chmod((root + "/readonly.txt").c_str(), 0444);
    ::chmod((root + "/no-bits.txt").c_str(), 0);
    ::chmod((root + "/a/b/c/ro.bin").c_str(), 0400);

    bool cleaned = false;
    Clean(root, &cleaned);

    EXPECT_TRUE(cleaned);
    // Folders survive only as ancestors of a kept entry. x, x/y and x/y/z held none and are gone,
    // while a and a/b/c stay for their desktop.ini files.
    const std::vector<std::string> expected{"Desktop.INI",
                                            "a",
                                            "a/DESKTOP.ini",
                                            "a/b",
                                            "a/b/c",
                                            "a/b/c/desktop.ini",
                                            "desktop.ini",
                                            "e",
                                            "e/desktop.ini",
                                            "e/desktop.ini/inside.txt",
                                            "ro",
                                            "ro/desktop.ini"};
    EXPECT_EQ(TreeOf(root), expected);
    EXPECT_EQ(testing_support::ReadFile(root + "/desktop.ini"), "kept");
}

// Whatever bits a folder of the cache lacks, the pass gives them back and empties and removes it.
TEST(CacheFolderTest, RemovesFoldersWhateverTheirPermissions) {
    // Each mode lacks some mix of read, write and search bits, 0 lacks them all, and the same mode
    // is set on the nested folder and its parent.
    const mode_t modes[] = {0755, 0555, 0500, 0300, 0100, 0600, 0400, 0200, 0};
    TempDir dir;
    const std::string root = dir / "web";
    for (const mode_t mode : modes) {
        const std::string folder = root + "/mode" + std::to_string(mode);
        MakeFolders(folder + "/nested");
        WriteFile(folder + "/file", "x");
        WriteFile(folder + "/nested/file", "x");
        ::chmod((folder + "/nested").c_str(), mode);
        ::chmod(folder.c_str(), mode);
    }
    // The starting folder itself may lack its bits too.
    ::chmod(root.c_str(), 0500);

    bool cleaned = false;
    Clean(root, &cleaned);

    EXPECT_TRUE(cleaned);
    // Nothing is named desktop.ini, so everything below root goes. TreeOf would throw on a missing
    // root, so this also shows the starting folder itself is kept.
    EXPECT_EQ(TreeOf(root), std::vector<std::string>{});
}

TEST(CacheFolderTest, DeletesLinksWithoutTouchingTheirTargets) {
    TempDir outside;
    WriteFile(outside / "target.txt", "mine");
    MakeFolders(outside / "folder/sub");
    WriteFile(outside / "folder/inner.txt", "mine");
    WriteFile(outside / "folder/sub/deep.txt", "mine");
    WriteFile(outside / "folder/desktop.ini", "mine");
    // Snapshot of the outside tree, to show afterwards that nothing reached through a link was
    // changed.
    const std::vector<std::string> outsideBefore = TreeOf(outside.Path());

    TempDir dir;
    const std::string root = dir / "web";
    MakeFolders(root + "/inner/deeper");
    MakeFolders(root + "/sub");
    WriteFile(root + "/inner/data.bin", "x");
    WriteFile(root + "/inner/deeper/data.bin", "x");
    fs::create_symlink(outside / "target.txt", root + "/link-to-file");
    fs::create_directory_symlink(outside / "folder", root + "/link-to-folder");
    fs::create_directory_symlink(outside / "folder", root + "/sub/link-to-folder");
    fs::create_directory_symlink("inner", root + "/link-to-inner");
    // Points from sub back to root, so a pass that followed links would loop or enter folders
    // twice.
    fs::create_directory_symlink("..", root + "/sub/link-to-root");
    fs::create_symlink("nowhere", root + "/dangling");

    const std::vector<std::string> lines = Clean(root);

    EXPECT_EQ(TreeOf(root), std::vector<std::string>{});
    // The outside tree is unchanged, including its desktop.ini, so no link was entered even where
    // its target held something the pass keeps.
    EXPECT_EQ(TreeOf(outside.Path()), outsideBefore);
    EXPECT_EQ(testing_support::ReadFile(outside / "folder/inner.txt"), "mine");
    // No line names a link, so none was announced as entered and none failed to delete.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("link"), std::string::npos) << line;
    }
}

// A folder swapped for a link between being listed and being entered: the pass removes the link
// and never enters its target.
TEST(CacheFolderTest, FolderSwappedForALinkDuringThePassIsNotFollowed) {
    TempDir outside;
    WriteFile(outside / "precious", "mine");
    TempDir dir;
    const std::string root = dir / "web";
    for (const char* name : {"/a/b1", "/a/b2"}) {
        MakeFolders(root + name);
        WriteFile(root + name + "/file", "x");
    }
    int swaps = 0;
    // The callback acts at the moment one sibling is entered. It replaces the sibling not yet
    // entered with a link to outside, so the pass finds a link where its listing had a folder.
    platform::CleanFolder(root, [&](const std::string& line) {
        // Whichever sibling is entered first, the other one is still in the listing as a folder.
        for (const auto& [entered, other] : {std::pair{"/a/b1", "/a/b2"}, {"/a/b2", "/a/b1"}}) {
            if (line == EnteringLine(root + entered) && fs::is_directory(root + other)) {
                fs::remove_all(root + other);
                fs::create_directory_symlink(outside.Path(), root + other);
                ++swaps;
            }
        }
    });

    // One swap means the link left in the second sibling's place was never announced as entered;
    // otherwise the callback would have run its check again.
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(TreeOf(root), std::vector<std::string>{});
    // outside still holds precious, so the link's target was not cleaned through the swapped
    // entry.
    EXPECT_EQ(TreeOf(outside.Path()), std::vector<std::string>{"precious"});
}

TEST(CacheFolderTest, WritesItsLinesByteForByte) {
    TempDir dir;
    const std::string root = dir / "web";
    MakeFolders(root + "/cache/locked");
    WriteFile(root + "/index.dat", "x");
    WriteFile(root + "/cache/blob", "x");
    WriteFile(root + "/cache/desktop.ini", "x");
    const UndeletableFile stuck(root + "/cache/locked/stuck.dat");
    if (stuck.ExpectedError() == 0) {
        GTEST_SKIP() << "this file system refuses the immutable flag, and the test runs as root";
    }

    std::string output;
    // The lines are concatenated so the comparison checks the exact bytes, in order, with their CR
    // LF endings and Chinese text.
    platform::CleanFolder(root, [&](const std::string& line) {
        output += line;
        stuck.OnLine(line);
    });

    // Only entering lines and the one failure appear, so successful deletions write nothing. The
    // failure line names the file without its folder and carries the error number the hold
    // produces.
    const std::string expected =
        "开始清理" + root + "文件夹\r\n" +        //
        "开始清理" + root + "/cache文件夹\r\n" +  //
        "开始清理" + root + "/cache/locked文件夹\r\n" +
        "***********删除文件:stuck.dat失败，错误代码:" + std::to_string(stuck.ExpectedError()) +
        "******************\r\n";
    EXPECT_EQ(output, expected);
    // cache stays for its desktop.ini and locked for the file it could not delete, while index.dat
    // and blob are gone.
    const std::vector<std::string> kept{"cache", "cache/desktop.ini", "cache/locked",
                                        "cache/locked/stuck.dat"};
    EXPECT_EQ(TreeOf(root), kept);
}

TEST(CacheFolderTest, GoesOnAfterAFileThatCannotBeDeleted) {
    TempDir dir;
    const std::string root = dir / "web";
    MakeFolders(root + "/held");
    MakeFolders(root + "/free/nested");
    for (const char* name : {"/held/a", "/held/b", "/free/c", "/free/nested/d", "/e"}) {
        WriteFile(root + name, "x");
    }
    const UndeletableFile stuck(root + "/held/stuck.dat");
    if (stuck.ExpectedError() == 0) {
        GTEST_SKIP() << "this file system refuses the immutable flag, and the test runs as root";
    }

    int failures = 0;
    platform::CleanFolder(root, [&](const std::string& line) {
        // Counts only failure lines for the held file; exactly one means the pass tried it once
        // and did not retry.
        failures += line.find("删除文件:stuck.dat失败") != std::string::npos ? 1 : 0;
        stuck.OnLine(line);
    });

    EXPECT_EQ(failures, 1);
    // For a non-root user the whole held folder turned read-only, so its other files may stay too.
    // Only root's tree is compared exactly, and the checks below apply to everyone.
    if (::geteuid() == 0) {
        // As root only the one file is held; everyone else loses the whole folder.
        EXPECT_EQ(TreeOf(root), (std::vector<std::string>{"held", "held/stuck.dat"}));
    }
    // The failure in held does not stop the pass from cleaning the other folders.
    EXPECT_FALSE(fs::exists(root + "/free"));
    EXPECT_FALSE(fs::exists(root + "/e"));
}

TEST(CacheFolderTest, ReturnsFalseForWhatItCannotList) {
    TempDir dir;
    MakeFolders(dir / "real");
    WriteFile(dir / "real/file", "x");
    WriteFile(dir / "plain-file", "x");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // A missing path, a plain file and a link to a folder each give false after the single
    // entering line. The two checks below show the file and the link's target were left alone.
    for (const std::string& path : {dir / "missing", dir / "plain-file", dir / "link"}) {
        bool cleaned = true;
        const std::vector<std::string> lines = Clean(path, &cleaned);
        EXPECT_FALSE(cleaned) << path;
        EXPECT_EQ(lines, std::vector<std::string>{EnteringLine(path)}) << path;
    }
    EXPECT_TRUE(fs::exists(dir / "real/file"));
    EXPECT_TRUE(fs::exists(dir / "plain-file"));
}

// Far deeper than the pass keeps folders open: every folder is entered exactly once, what has to
// stay at each level stays, everything else goes, and the open descriptors stay few.
TEST(CacheFolderTest, DeepTreeIsCleanedWithFewDescriptors) {
    // 300 levels, each holding n (the next level), k (kept for its desktop.ini) and gone, which is
    // far more nested folders than a pass could keep open at once.
    constexpr int kDepth = 300;
    TempDir dir;
    const std::string root = dir / "web";
    std::vector<std::string> expected;
    std::string level = root;
    std::string relative;
    for (int i = 0; i < kDepth; ++i) {
        // "k" holds a desktop.ini, so it stays; listed again, its folder must pass over it.
        MakeFolders(level + "/k");
        WriteFile(level + "/k/desktop.ini", "");
        WriteFile(level + "/file", "");
        MakeFolders(level + "/gone");
        WriteFile(level + "/gone/file", "");
        // The survivors are k and its desktop.ini at every level, plus n leading down, except at
        // the last level where no n is made.
        expected.push_back(relative + "k");
        expected.push_back(relative + "k/desktop.ini");
        if (i + 1 < kDepth) {
            expected.push_back(relative + "n");
        }
        level += "/n";
        relative += "n/";
        if (i + 1 < kDepth) {
            MakeFolders(level);
        }
    }
    std::sort(expected.begin(), expected.end());

    const int descriptorsBefore = OpenDescriptorCount();
    int mostDescriptors = descriptorsBefore;
    std::map<std::string, int> entered;
    // Counts each line and records the highest descriptor count seen at any callback during the
    // pass.
    platform::CleanFolder(root, [&](const std::string& line) {
        ++entered[line];
        mostDescriptors = std::max(mostDescriptors, OpenDescriptorCount());
    });

    EXPECT_EQ(TreeOf(root), expected);
    // Three folders per level, the level itself plus k and gone, give 3 × 300 = 900 distinct
    // entering lines. With every count at 1, no folder was skipped or entered twice.
    EXPECT_EQ(entered.size(), static_cast<std::size_t>(3 * kDepth));
    for (const auto& [line, times] : entered) {
        EXPECT_EQ(times, 1) << line;
    }
    // However deep the tree, the pass may hold at most 20 descriptors more than were open before
    // it started.
    EXPECT_LE(mostDescriptors - descriptorsBefore, 20);
}

}  // namespace
