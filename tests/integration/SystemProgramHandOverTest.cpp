// The player's installed copy (this build) started while the system-wide installation holds
// another build of the program: two real builds, the system's stamped with its version and put
// where the system-wide installation puts the program, on a small disk mounted over that folder in
// this test's own mount namespace (so nothing of the machine changes). Without a display each
// program that runs as the launcher ends with "cannot open the X display" (78), which shows
// who ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::SmallDisk;
using testing_support::TempDir;
using testing_support::VersionNoteOf;

const std::string kSystemProgram = SYSTEM_PROGRAM;
const std::string kNoDisplay = "cannot open the X display";
const std::string kHandOver = "handing over to it";

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class SystemProgramHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SMALL_DISKS();
        const std::string folder = platform::FolderOf(kSystemProgram);
        if (!platform::IsDirectory(folder) || platform::IsSameFile(folder, "/usr/bin")) {
            // A disk over /usr/bin would hide the shell and the tools the test runs.
            GTEST_SKIP() << "skipped: the system program's folder " << folder
                         << " is missing or holds the system's tools";
        }
        m_disk = std::make_unique<SmallDisk>(
            folder, 2 * static_cast<std::uint64_t>(*platform::FileSizeOf(ORVENNA_EXE)) + (4 << 20));
        ASSERT_TRUE(platform::MakeFolderWithParents(m_data + "/plexo/qv", 0755));
        ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, m_copy));
    }

    // This build as the system's program, with version in its note and the given permissions
    // for it and its folder.
    void InstallSystemProgram(const std::string& version, mode_t mode = 0755,
                              mode_t folderMode = 0755) const {
        const auto stamped = RunCommand(ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) +
                                        " " + ShellQuote(kSystemProgram) + " " + version + " 2>&1");
        ASSERT_EQ(stamped.exitCode, 0) << stamped.output;
        ASSERT_EQ(::chmod(kSystemProgram.c_str(), mode), 0);
        ASSERT_EQ(::chmod(platform::FolderOf(kSystemProgram).c_str(), folderMode), 0);
        ASSERT_EQ(VersionNoteOf(kSystemProgram), version);
    }

    // Starts program with arguments, as the menu does, without a display; its output and the
    // output of what it starts, then "exit:" and its exit code.
    std::string Start(const std::string& program, const std::string& arguments = "1") const {
        return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY G_MESSAGES_DEBUG=Orvenna HOME=" +
                          ShellQuote(m_home.Path()) + " XDG_DATA_HOME=" + ShellQuote(m_data) +
                          " XDG_CACHE_HOME=" + ShellQuote(m_home / "cache") + " " +
                          ShellQuote(program) + " " + arguments + " 2>&1; echo exit:$?")
            .output;
    }

    std::unique_ptr<SmallDisk> m_disk;
    TempDir m_home;
    const std::string m_data = m_home / "my data";  // a blank in every path
    const std::string m_copy = m_data + "/plexo/qv/orvenna";
};

TEST_F(SystemProgramHandOverTest, TheCopyHandsOverToANewerSystemProgramOnlyAndOnlyInNormalMode) {
    const struct {
        const char* name;
        std::string version;
        mode_t mode;
        mode_t folderMode;
        std::string arguments;
        bool handsOver;
    } cases[] = {
        {"newer", "1.0.1.0", 0755, 0755, "1", true},
        {"newer, started by its bare path", "1.0.1.0", 0755, 0755, "", true},
        {"equal", ORVENNA_VERSION, 0755, 0755, "1", false},
        {"older", "1.0.0.8", 0755, 0755, "1", false},
        {"newer, others may write it", "1.0.1.0", 0757, 0755, "1", false},
        {"newer, others may write its folder", "1.0.1.0", 0755, 0777, "1", false},
        // The uninstall entry's line: not normal mode.
        {"newer, the uninstall", "1.0.1.0", 0755, 0755, "-u", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallSystemProgram(c.version, c.mode, c.folderMode);
        const std::string output = Start(m_copy, c.arguments);
        // Ended at once, with 0, once the newer program runs; that one has no display.
        EXPECT_NE(output.find(c.handsOver ? "exit:0" : "exit:78"), std::string::npos) << output;
        EXPECT_EQ(Count(output, kHandOver), c.handsOver ? 1u : 0u) << output;
        EXPECT_EQ(Count(output, kNoDisplay), 1u) << output;
        if (c.handsOver) {
            EXPECT_NE(output.find("the system's program " + kSystemProgram + " " + c.version +
                                  " is newer than this copy " ORVENNA_VERSION ": " + kHandOver),
                      std::string::npos)
                << output;
            // Two starts in normal mode: the copy's and the system program's, which never
            // hands back.
            EXPECT_EQ(Count(output, "startup mode: normal"), 2u) << output;
        }
        if (c.mode != 0755 || c.folderMode != 0755) {
            EXPECT_NE(output.find("but not started"), std::string::npos) << output;
        }
    }
    EXPECT_EQ(VersionNoteOf(m_copy), ORVENNA_VERSION);
}

TEST_F(SystemProgramHandOverTest, NoOtherProgramHandsOver) {
    InstallSystemProgram("1.0.1.0");
    const std::string elsewhere = m_home / "orvenna";
    ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, elsewhere));
    // The system's program with an older copy installed, and a program from elsewhere.
    for (const std::string& program : {kSystemProgram, elsewhere}) {
        SCOPED_TRACE(program);
        const std::string output = Start(program);
        EXPECT_NE(output.find("exit:78"), std::string::npos) << output;
        EXPECT_EQ(Count(output, "startup mode: normal"), 1u) << output;
        EXPECT_EQ(Count(output, "the system's program"), 0u) << output;
    }
}

}  // namespace
