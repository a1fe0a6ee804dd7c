// Checks the built executable and resources with the tools that read them.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>

#include "app/FileVersion.h"
#include "platform/ElfPackageNote.h"
#include "platform/Resources.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

namespace {

// The version is checked from both sides: readelf must list an FDO note whose text holds the exact
// pair "version":"<ORVENNA_VERSION>", and the program's own reader GetFileVersionText must return
// the same string.
TEST(VersionNoteTest, ReadelfAndTheProgramAgreeOnTheVersion) {
    const auto notes = RunCommand("readelf --notes " + ShellQuote(ORVENNA_EXE));
    ASSERT_EQ(notes.exitCode, 0);
    EXPECT_NE(notes.output.find("FDO"), std::string::npos) << notes.output;
    // ORVENNA_VERSION is a string literal that is joined at compile time with the surrounding
    // quotes, so the search is for the whole JSON pair and not just the bare number.
    EXPECT_NE(notes.output.find("\"version\":\"" ORVENNA_VERSION "\""), std::string::npos)
        << notes.output;
    EXPECT_EQ(GetFileVersionText(ORVENNA_EXE), ORVENNA_VERSION);
}

TEST(VersionNoteTest, SystemProgramsCarryNoVersion) {
    const auto notes = RunCommand("readelf --notes /bin/true");
    ASSERT_EQ(notes.exitCode, 0);
    // A system that stamps its own binaries gives /bin/true such a note. The negative case cannot
    // be checked there, so the test is skipped rather than failed.
    if (notes.output.find("FDO_PACKAGING_METADATA") != std::string::npos) {
        GTEST_SKIP() << "this system's /bin/true carries a package note";
    }
    // A file without a package note must give kNoVersionText, not an empty string.
    EXPECT_EQ(GetFileVersionText("/bin/true"), kNoVersionText);
}

TEST(VersionNoteTest, StampedCopyDiffersOnlyInTheNote) {
    TempDir dir;
    const std::string copy = dir / "orvenna-next";
    // STAMP_TOOL is a path literal with a space appended, run as tool <source> <copy> <version>.
    // It must exit 0 before the copy is inspected.
    ASSERT_EQ(RunCommand(std::string(STAMP_TOOL " ") + ShellQuote(ORVENNA_EXE) + " " +
                         ShellQuote(copy) + " 1.0.1.0")
                  .exitCode,
              0);
    EXPECT_EQ(GetFileVersionText(copy), "1.0.1.0");
    EXPECT_NE(
        RunCommand("readelf --notes " + ShellQuote(copy)).output.find("\"version\":\"1.0.1.0\""),
        std::string::npos);
    // test -x exits 0 only if the copy kept its execute permission.
    EXPECT_EQ(RunCommand("test -x " + ShellQuote(copy)).exitCode, 0) << "the copy stays executable";

    // every differing byte lies inside the note's description
    const platform::PackageNoteLookup note = platform::FindPackageMetadataNote(copy);
    ASSERT_EQ(note.status, platform::PackageNoteStatus::Found);
    // cmp -l prints one line for each differing byte: its 1-based position and the two bytes in
    // octal. Exit code 1 means the files differ, 0 would mean the stamp changed nothing.
    const auto diff = RunCommand("cmp -l " + ShellQuote(ORVENNA_EXE) + " " + ShellQuote(copy));
    ASSERT_EQ(diff.exitCode, 1) << "the files differ";
    std::istringstream lines(diff.output);
    std::uint64_t position = 0;
    std::string a, b;
    int count = 0;
    while (lines >> position >> a >> b) {
        ++count;
        // Subtracting 1 turns cmp's 1-based position into a 0-based offset, which must lie in
        // [descOffset, descOffset + descSize). For example, with descOffset 100 and descSize 64,
        // positions 101 through 164 pass.
        EXPECT_GE(position - 1, note.descOffset);
        EXPECT_LT(position - 1, note.descOffset + note.descSize);
    }
    // Without this check, an empty cmp output would let the loop above pass without checking
    // anything.
    EXPECT_GT(count, 0);

    // a version that does not fit is refused and writes nothing
    const auto tooLong =
        RunCommand(std::string(STAMP_TOOL " ") + ShellQuote(ORVENNA_EXE) + " " +
                   ShellQuote(dir / "bad") + " " + std::string(200, '9') + " 2>&1");
    EXPECT_NE(tooLong.exitCode, 0);
    EXPECT_NE(tooLong.output.find("does not fit"), std::string::npos) << tooLong.output;
    // test -e exits nonzero when the path is absent, which proves the refused stamp left no
    // partial file.
    EXPECT_NE(RunCommand("test -e " + ShellQuote(dir / "bad")).exitCode, 0);
}

// zipinfo -v prints one "Central directory entry #N:" header for each entry. Counting the matches
// of each pattern checks that there are two entries, both deflated and both with a zero-length
// extra field.
TEST(DataZipFileTest, UnzipSeesTwoDeflatedEntriesWithoutExtraFields) {
    const auto info = RunCommand("zipinfo -v " + ShellQuote(DATA_ZIP));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    const std::regex entryHeader("Central directory entry #([0-9]+):");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(info.output.begin(), info.output.end(), entryHeader),
                      std::sregex_iterator()),
        2);
    const std::regex deflated("compression method: +deflated");
    EXPECT_EQ(std::distance(std::sregex_iterator(info.output.begin(), info.output.end(), deflated),
                            std::sregex_iterator()),
              2);
    const std::regex noExtra("length of extra field: +0 bytes");
    EXPECT_EQ(std::distance(std::sregex_iterator(info.output.begin(), info.output.end(), noExtra),
                            std::sregex_iterator()),
              2);

    // unzip -Z1 prints only the entry names, one per line, in central directory order.
    const auto list = RunCommand("unzip -Z1 " + ShellQuote(DATA_ZIP));
    EXPECT_EQ(list.output, "systemset.ini\nuninstall.ico\n");
    // Only the first 32 characters of md5sum's output are compared, which is the hex digest
    // without the "-" name column. The expected text uses CRLF line ends, so the packaged settings
    // must keep them.
    EXPECT_EQ(
        RunCommand("unzip -p " + ShellQuote(DATA_ZIP) + " systemset.ini | md5sum")
            .output.substr(0, 32),
        RunCommand(
            "printf '[Info]\\r\\ncode=\\r\\npwd=\\r\\nrem=1\\r\\n[Setting]\\r\\nsoundoff=0\\r\\n"
            "autostart=0\\r\\nautologin=0\\r\\nscreenshots=Ctrl+Shift+A\\r\\n"
            "screentoggle=F10\\r\\nfullscreen=F11\\r\\n' | md5sum")
            .output.substr(0, 32));
    EXPECT_EQ(RunCommand("unzip -p " + ShellQuote(DATA_ZIP) + " uninstall.ico | wc -c").output,
              "1150\n");
    TempDir dir;
    // The archive is extracted to disk so that identify can read the icon by its file name.
    RunCommand("unzip -q -d " + ShellQuote(dir.Path()) + " " + ShellQuote(DATA_ZIP));
    const auto identify = RunCommand("identify " + ShellQuote(dir / "uninstall.ico"));
    EXPECT_NE(identify.output.find("ICO 16x16"), std::string::npos) << identify.output;
}

TEST(DataZipFileTest, TheExecutableCarriesTheBuiltArchive) {
    // The embedded resource must match, byte for byte, the archive file the build produced.
    const auto embedded = platform::LoadResourceBytes("ZIP", 269);
    ASSERT_TRUE(embedded);
    const std::string built = ReadFile(DATA_ZIP);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(embedded->Data()), embedded->Size()),
              built);
    // and the program file itself holds those bytes
    EXPECT_NE(ReadFile(ORVENNA_EXE).find(built), std::string::npos);
}

}  // namespace
