// A start of the player's copy while the program installed system-wide is newer: when it hands
// over, and which files only root or the user can have changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/FileVersion.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"
#include "update/ProgramToStart.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(SystemProgramTest, OnlyTheCopyHandsOverAndOnlyToANewerTrustedProgram) {
    constexpr auto kStay = SystemProgramChoice::Stay;
    constexpr auto kHandOver = SystemProgramChoice::HandOver;
    constexpr auto kUntrusted = SystemProgramChoice::Untrusted;
    RunningProgramFacts copy;
    copy.isInstalledCopy = true;
    copy.version = "1.0.0.9";
    RunningProgramFacts system = copy;  // the system's program, with an older copy installed
    system.isInstalledCopy = false;
    system.version = "1.0.1.0";
    RunningProgramFacts elsewhere = system;  // a newer program started from another folder
    elsewhere.version = "1.0.0.8";
    RunningProgramFacts download = elsewhere;  // a downloaded build carrying on
    download.isDownloadedBuild = true;
    download.intactAndSigned = true;
    const SystemProgramFacts newer{true, false, true, "1.0.1.0"};
    const struct {
        const char* name;
        RunningProgramFacts running;
        SystemProgramFacts system;
        SystemProgramChoice choice;
    } cases[] = {
        {"newer", copy, newer, kHandOver},
        {"newer by its digits", copy, {true, false, true, "1.0.0.10"}, kHandOver},
        {"equal", copy, {true, false, true, "1.0.0.9"}, kStay},
        {"older", copy, {true, false, true, "1.0.0.8"}, kStay},
        {"older by its digits", copy, {true, false, true, "0.9.9"}, kStay},
        {"without a version", copy, {true, false, true, kNoVersionText}, kStay},
        {"version note without a version", copy, {true, false, true, ""}, kStay},
        {"none installed", copy, {false, false, false, ""}, kStay},
        // The system's path names the copy itself (a link to it): never itself.
        {"the running file", copy, {true, true, true, "1.0.1.0"}, kStay},
        // Writable by others, or in a folder others may write: never run.
        {"others may change it", copy, {true, false, false, "1.0.1.0"}, kUntrusted},
        {"others may change an older one", copy, {true, false, false, "1.0.0.8"}, kStay},
        // Nobody but the copy hands over, so the program handed to never hands back.
        {"the system's program itself", system, newer, kStay},
        {"the system's program, a newer one there", system, {true, false, true, "1.0.2.0"}, kStay},
        {"a program from elsewhere", elsewhere, newer, kStay},
        {"a downloaded build", download, newer, kStay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSystemProgram(c.running, c.system), c.choice);
    }
}

TEST(SystemProgramTest, AProgramIsTrustedOnlyWhenNoOneButRootOrTheUserCanChangeIt) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string program = dir / "orvenna";
    WriteFile(program, "program");
    const std::string real = std::filesystem::canonical(dir.Path()).string();
    ASSERT_TRUE(platform::MakeFolderWithParents(dir / "bin", 0755));
    ASSERT_EQ(::symlink(program.c_str(), (dir / "bin/link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "missing").c_str(), (dir / "bin/dangling").c_str()), 0);
    const struct {
        const char* name;
        mode_t file;
        mode_t folder;
        std::string path;
        std::optional<std::string> resolved;
    } cases[] = {
        {"0755 in a 0755 folder", 0755, 0755, program, real + "/orvenna"},
        {"0700 in a 0700 folder", 0700, 0700, program, real + "/orvenna"},
        {"through a link", 0755, 0755, dir / "bin/link", real + "/orvenna"},
        {"group may write it", 0775, 0755, program, std::nullopt},
        {"others may write it", 0757, 0755, program, std::nullopt},
        {"group may write its folder", 0755, 0775, program, std::nullopt},
        {"others may write its folder", 0755, 01777, program, std::nullopt},
        {"a folder", 0755, 0755, dir.Path(), std::nullopt},
        {"nothing there", 0755, 0755, dir / "missing", std::nullopt},
        {"a link to nothing", 0755, 0755, dir / "bin/dangling", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(program.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), c.folder), 0);
        EXPECT_EQ(platform::ResolveFileOnlyRootOrUserCanChange(c.path), c.resolved);
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: files of another owner need root";
    }
    // Owned by another user (nobody), the file or its folder: that user may change it.
    ASSERT_EQ(::chown(program.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::ResolveFileOnlyRootOrUserCanChange(program), std::nullopt);
    ASSERT_EQ(::chown(program.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::ResolveFileOnlyRootOrUserCanChange(program), std::nullopt);
    ASSERT_EQ(::chown(dir.Path().c_str(), 0, 0), 0);
    EXPECT_EQ(platform::ResolveFileOnlyRootOrUserCanChange(program), real + "/orvenna");
}

}  // namespace
