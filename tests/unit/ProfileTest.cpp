/*
 * Covers reading and writing sectioned key=value profile text, first as pure string functions and
 * then through the file functions built on them. FindProfileValue and SetProfileValue work on text
 * held in memory. ReadProfileString and WriteProfileString go to disk: a file they cannot or
 * should not read gives the default, and a write that cannot be done cleanly leaves the file as it
 * was. The round-trip check after each write ties the writer to the reader's rules.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"
#include "platform/ProfileText.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// CRLF text shaped like a real settings file; it serves both as a starting point and, with one
// line added, as an expected result.
const std::string kDefaultSettings =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

// Section and key names match without regard to case or surrounding blanks, so "[ setting ]" is
// the Setting section. Values lose outer blanks, and one matching pair of quotes is stripped.
TEST(ProfileTextTest, FindsValuesByTheProfileRules) {
    const std::string text =
        "; comment\r\n"
        "[Info]\r\n"
        "code=\r\n"
        "screentoggle=not this section\r\n"
        "[ setting ]\r\n"
        "  ScreenToggle =  Ctrl+F10  \r\n"
        "quoted=\"  spaced  \"\r\n"
        "single='x'\r\n"
        "half=\"x\r\n"
        "eq=a=b\r\n"
        ";fullscreen=F9\r\n"
        "noequals\r\n"
        "screentoggle=second\r\n"
        "[Setting]\r\n"
        "fullscreen=later section\r\n"
        "[Other]\n"
        "lf=only\n"
        "last=no newline";
    // Only the first section with a matching name is searched, and within it the first matching
    // key wins. Lines starting with ";" and lines without "=" are never keys.
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"Setting", "screentoggle", "Ctrl+F10"},  // case, blanks, first key wins
        {"SETTING", "SCREENTOGGLE", "Ctrl+F10"},
        {"Info", "code", ""},  // present but empty
        {"Setting", "quoted", "  spaced  "},
        {"Setting", "single", "x"},
        {"Setting", "half", "\"x"},
        {"Setting", "eq", "a=b"},
        {"Setting", "fullscreen", std::nullopt},  // a comment, and a later duplicate section
        {"Setting", "noequals", std::nullopt},
        {"Other", "lf", "only"},
        {"Other", "last", "no newline"},
        {"Missing", "code", std::nullopt},
        {"Info", "missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(platform::FindProfileValue(text, c.section, c.key), c.value);
    }
    // bytes that are not text do not upset the reader
    const std::string binary("\0\xff\xfe[Setting]\0\r\nstart=1001\r\n\x80\x81", 30);
    // The header line starts with other bytes and ends in a NUL, so it is not the [Setting] header
    // and start is not found.
    EXPECT_EQ(platform::FindProfileValue(binary, "Setting", "start"), std::nullopt);
    using namespace std::string_literals;
    // The NUL starts the line "\0start=1", whose key is not "start", so the later "start=2" is the
    // first real match.
    EXPECT_EQ(
        platform::FindProfileValue("[Setting]\r\n\0start=1\r\nstart=2\r\n"s, "Setting", "start"),
        "2");
}

// SetProfileValue changes or adds one line and copies every other byte. A new key goes after the
// section's last key, ahead of any blank line. A missing section is appended at the end. A
// rewritten line takes the caller's key spelling. New lines use the text's own line end, or CRLF
// for empty text. A missing final line end is added only when a line is appended after it.
TEST(ProfileTextTest, WritesKeepEveryOtherLine) {
    const struct {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"new key at the end of its section", kDefaultSettings, "Setting", "start", "1001",
         kDefaultSettings + "start=1001\r\n"},
        {"new key in a middle section", "[Info]\r\ncode=\r\n\r\n[Setting]\r\nx=1\r\n", "Info",
         "rem", "1", "[Info]\r\ncode=\r\nrem=1\r\n\r\n[Setting]\r\nx=1\r\n"},
        {"existing key rewritten in place", "[Setting]\r\nStart = 5 \r\nz=1\r\n", "setting",
         "start", "1001", "[Setting]\r\nstart=1001\r\nz=1\r\n"},
        {"new section", "[Info]\r\ncode=\r\n", "Setting", "start", "1001",
         "[Info]\r\ncode=\r\n[Setting]\r\nstart=1001\r\n"},
        {"empty text", "", "Setting", "start", "1001", "[Setting]\r\nstart=1001\r\n"},
        {"LF file stays LF", "[Info]\ncode=\n", "Setting", "start", "1",
         "[Info]\ncode=\n[Setting]\nstart=1\n"},
        {"last line without a line end", "[Setting]\r\nx=1", "Setting", "start", "1",
         "[Setting]\r\nx=1\r\nstart=1\r\n"},
        {"header as the last line", "[Setting]", "Setting", "start", "1",
         "[Setting]\r\nstart=1\r\n"},
        {"key replaced on the last line", "[Setting]\r\nstart=1", "Setting", "start", "2",
         "[Setting]\r\nstart=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string after = platform::SetProfileValue(c.before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after);
        // Whatever SetProfileValue wrote must read back as the value just set.
        EXPECT_EQ(platform::FindProfileValue(after, c.section, c.key), c.value);
    }
}

// A missing file, a missing folder and a directory all give the default rather than an error.
TEST(ProfileFileTest, MissingOrUnreadableFilesReadAsDefaults) {
    TempDir dir;
    EXPECT_EQ(platform::ReadProfileString(dir / "none.ini", "Setting", "start", "-1"), "-1");
    EXPECT_EQ(platform::ReadProfileString(dir / "no/folder.ini", "Setting", "start", "-1"), "-1");
    EXPECT_EQ(platform::ReadProfileString(dir.Path(), "Setting", "start", "-1"), "-1");

    // A FIFO with no writer must not block the reader.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    // The FIFO has no writer, so opening it in a blocking way would hang; getting the default
    // shows the reader does not wait.
    EXPECT_EQ(platform::ReadProfileString(dir / "fifo.ini", "Setting", "start", "-1"), "-1");

    // A huge (sparse) file is not read at all.
    const std::string huge = dir / "huge.ini";
    WriteFile(huge, "[Setting]\r\nstart=1001\r\n");
    ASSERT_EQ(::truncate(huge.c_str(), 8LL * 1024 * 1024 * 1024), 0);
    // The file is only 8 GiB of holes, but its size alone makes both reading and writing refuse
    // it.
    EXPECT_EQ(platform::ReadProfileString(huge, "Setting", "start", "-1"), "-1");
    EXPECT_FALSE(platform::WriteProfileString(huge, "Setting", "start", "7"));
    struct stat st {};
    ASSERT_EQ(::stat(huge.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8LL * 1024 * 1024 * 1024)
        << "a file that was not read must not be replaced";
}

TEST(ProfileFileTest, WritesCreateAndKeepTheFile) {
    TempDir dir;
    const std::string path = dir / "systemset.ini";
    ASSERT_TRUE(platform::WriteProfileString(path, "Setting", "start", "1001"));
    EXPECT_EQ(ReadFile(path), "[Setting]\r\nstart=1001\r\n");
    // umask can only be read by setting it, so 022 is set and the old mask put straight back; 0666
    // minus that mask is the mode a plain created file gets.
    const mode_t umask = ::umask(022);
    ::umask(umask);
    struct stat created {};
    ASSERT_EQ(::stat(path.c_str(), &created), 0);
    EXPECT_EQ(created.st_mode & 0777, 0666u & ~umask) << "a new file follows the umask";

    WriteFile(path, kDefaultSettings);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(platform::WriteProfileString(path, "Setting", "start", "1001"));
    ASSERT_TRUE(platform::WriteProfileString(path, "Info", "rem", "0"));
    EXPECT_EQ(ReadFile(path),
              "[Info]\r\ncode=\r\npwd=\r\nrem=0\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
              "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n"
              "start=1001\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The rewrite keeps 0600 rather than taking the umask mode of a newly created file.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the rewrite keeps the file's permissions";
    EXPECT_EQ(platform::ReadProfileString(path, "setting", "START", "-1"), "1001");

    // Nothing that would change the file's structure is written.
    const std::string before = ReadFile(path);
    // A line break in a value, "]" in a section, "=" in a key and an empty key are all refused
    // before the file is touched, so its bytes stay the same.
    EXPECT_FALSE(platform::WriteProfileString(path, "Setting", "start", "1\r\n[Evil]"));
    EXPECT_FALSE(platform::WriteProfileString(path, "Set]ting", "start", "1"));
    EXPECT_FALSE(platform::WriteProfileString(path, "Setting", "a=b", "1"));
    EXPECT_FALSE(platform::WriteProfileString(path, "Setting", "", "1"));
    EXPECT_EQ(ReadFile(path), before);

    // No folder: the write is lost, and nothing is left behind.
    EXPECT_FALSE(
        platform::WriteProfileString(dir / "missing/systemset.ini", "Setting", "start", "1"));
    // The failed write into a missing folder must leave no stray file, so the folder holds only
    // the earlier file.
    EXPECT_EQ(platform::ListFolder(dir.Path()), std::vector<std::string>{"systemset.ini"})
        << "no temporary file is left behind";
}

}  // namespace
