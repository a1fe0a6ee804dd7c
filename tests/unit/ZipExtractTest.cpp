/*
 * Tests the zip helpers that clean entry names, map host attributes and read extended and MS-DOS
 * timestamps, then the extraction API on archives built at test time by python3's zipfile module
 * and by the zip tool. Each test runs the same sequence: OpenZipFromMemory over bytes the fixture
 * keeps, SetZipBaseFolder, GetZipEntry to describe an entry (index -1 gives the entry count),
 * ExtractZipEntry to a relative or absolute output name, and optionally CloseZipHandle. The
 * fixture pins the time zone so that MS-DOS local times can be compared with fixed numbers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/FileSystem.h"
#include "setup/ZipEntryFields.h"
#include "setup/ZipExtract.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Builds the expected epoch with timegm, which reads the fields as UTC whatever TZ is set to, so
// expected values never shift with the zone under test.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields = testing_support::CalendarFields(year, month, day, hour, minute, second);
    return ::timegm(&fields);
}

// Local time eight hours east of UTC, with no daylight saving, for the whole test.
class FixedZone {
public:
    // In POSIX TZ syntax the sign is inverted, so "UTC-8" is eight hours east of UTC; tzset makes
    // the C library reread TZ before any local-time conversion.
    FixedZone() : m_env("TZ", "UTC-8") { ::tzset(); }
    ~FixedZone() { ::tzset(); }

private:
    testing_support::ScopedEnv m_env;
};
// 28800 seconds: 13:45:58 local in this zone is 05:45:58 UTC, so a local reading equals the UTC
// reading of the same fields minus this offset.
constexpr std::time_t kZoneOffset = 8 * 3600;

// The expected cleaning drops a drive letter and any leading slashes or backslashes, and keeps the
// separators as written. It removes everything up to and including the last ".." that follows a
// component, so "a/b/../c.txt" becomes "c.txt", not "a/c.txt". A leading ".." and a trailing
// "a/.." stay as they are.
TEST(ZipEntryFieldsTest, CleansNamesSoTheyStayBelowTheBase) {
    const struct {
        const char* stored;
        const char* cleaned;
    } cases[] = {
        {"C:/temp/x.ini", "temp/x.ini"},
        {"C:\\temp\\x.ini", "temp\\x.ini"},
        {"/etc/x", "etc/x"},
        {"\\\\server\\share\\x", "server\\share\\x"},
        {"dir/../x.ini", "x.ini"},
        {"a/b/../c.txt", "c.txt"},
        {"a\\b\\..\\c.txt", "c.txt"},
        {"a\\../b/..\\c", "c"},
        {"C:/a/../C:/b", "b"},
        {"plain.txt", "plain.txt"},
        {"../x", "../x"},  // a leading ".." step is left for the extraction to refuse
        {"a/..", "a/.."},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanZipEntryName(c.stored), c.cleaned) << c.stored;
    }
    // Each of these holds ".." as a whole component, between separators or at either end, with
    // either kind of separator.
    for (const char* climbing : {"../x", "..\\x", "..", "a/../b", "a/.."}) {
        EXPECT_TRUE(HasParentStep(climbing)) << climbing;
    }
    // Dots that are only part of a name ("..a", "b..", "...") are not parent steps, and a trailing
    // separator or an empty name has none.
    for (const char* safe : {"x", "a/b", "..a/b", "a/b..", "a/.../b", "", "sub/"}) {
        EXPECT_FALSE(HasParentStep(safe)) << safe;
    }
}

// The high byte of madeBy picks how external is read. With low byte 0x00, 0x0B or 0x0E, the low
// byte of external is taken as attribute bits; 0x3F gives 0x37, so bit 0x08 is dropped. With 0x07
// even a full mask gives 0. With 0x03, the Unix mode in the high 16 bits gives Archive, plus
// ReadOnly when the owner write bit is clear (0444 versus 0644), plus Directory. With 0x0A and
// zero external, the result is Archive and ReadOnly.
TEST(ZipEntryFieldsTest, MapsAttributesByTheHostThatMadeTheArchive) {
    const struct {
        std::uint16_t madeBy;
        std::uint32_t external;
        std::uint32_t attributes;
    } cases[] = {
        {0x0014, 0x21, kZipAttrReadOnly | kZipAttrArchive},
        {0x0B14, 0x16, kZipAttrHidden | kZipAttrSystem | kZipAttrDirectory},
        {0x0714, 0xFFFFFFC0, 0},
        {0x0E14, 0x3F, 0x37},
        {0x031E, 0100644u << 16, kZipAttrArchive},
        {0x031E, 0100444u << 16, kZipAttrArchive | kZipAttrReadOnly},
        {0x031E, (040755u << 16) | 0x10, kZipAttrArchive | kZipAttrDirectory},
        {0x0A14, 0, kZipAttrArchive | kZipAttrReadOnly},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapZipAttributes(c.madeBy, c.external), c.attributes)
            << std::hex << c.madeBy << " " << c.external;
    }
}

TEST(ZipEntryFieldsTest, ReadsExtendedTimestamps) {
    // Writes a 32-bit value as four little-endian bytes, the order the extra field uses.
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    // another record first, then "UT" with modification and access times
    const std::string both = std::string("\x75\x78\x03\x00\x01\x02\x03", 7) +
                             std::string("UT\x09\x00\x03", 5) + le32(1000000000) + le32(1100000000);
    // Records are a 2-byte id, a 2-byte little-endian size and then the payload. The leading "ux"
    // record of size 3 is skipped by its size, and "UT" has size 9: one flag byte and two times,
    // modification then access, as flags 0x03 announce.
    const auto parsed = ParseExtendedTimestamp(both);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->modification, 1000000000);
    EXPECT_EQ(parsed->access, 1100000000);
    EXPECT_EQ(parsed->creation, std::nullopt);

    // flags announce all three but only one time fits inside the record
    const auto cut = ParseExtendedTimestamp(std::string("UT\x05\x00\x07", 5) + le32(5) + le32(6));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->modification, 5);
    EXPECT_EQ(cut->access, std::nullopt);

    // negative seconds are before 1970
    EXPECT_EQ(
        ParseExtendedTimestamp(std::string("UT\x05\x00\x01", 5) + le32(0xFFFFFFFF))->modification,
        -1);
    EXPECT_EQ(ParseExtendedTimestamp(""), std::nullopt);
    EXPECT_EQ(ParseExtendedTimestamp("UT\x01"), std::nullopt) << "fewer than 5 bytes";
    // The "ux" record claims 0xFFFF bytes, which runs past the end, so parsing stops before
    // reaching "UT".
    EXPECT_EQ(ParseExtendedTimestamp(std::string("ux\xff\xff\x01UT", 7)), std::nullopt);
}

TEST(ZipEntryFieldsTest, ReadsMsDosTimesAsLocalTime) {
    FixedZone zone;
    // 2020-02-29 13:45:58: date (40 << 9 | 2 << 5 | 29), time (13 << 11 | 45 << 5 | 29)
    const std::uint32_t dos = ((40u << 9 | 2u << 5 | 29u) << 16) | (13u << 11 | 45u << 5 | 29u);
    // Read as local time in UTC+8, the instant is 8 hours earlier than the same fields read as
    // UTC.
    EXPECT_EQ(DosDateTimeToTime(dos), Utc(2020, 2, 29, 13, 45, 58) - kZoneOffset);
}

// Archives are made by the real tools in each test.
class ZipExtractTest : public ::testing::Test {
protected:
    // Entry order fixes the indices the tests use: 0 temp/x.ini, 1 etc/x, 4 ../evil.txt, 6 ro.txt,
    // 7 dosro.txt, 8 ut-mod.txt, 9 plain.txt, 10 empty.txt, 12 stored.txt. Every entry gets the
    // 2020-02-29 13:45:58 MS-DOS time unless a "UT" extra replaces it. The "<HHBl" pack is id
    // 0x5455, size 5, flags 1 and a modification time.
    std::string MakePythonZip() {
        const std::string script = R"PY(
import struct, sys, zipfile
def entry(name, data, attr=0o100644 << 16, system=3, extra=b"", method=zipfile.ZIP_DEFLATED,
          when=(2020, 2, 29, 13, 45, 58)):
    info = zipfile.ZipInfo(name, when)
    info.create_system = system
    info.external_attr = attr
    info.extra = extra
    info.compress_type = method
    archive.writestr(info, data)
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    entry("C:/temp/x.ini", b"drive")
    entry("/etc/x", b"rooted")
    entry("dir/../x.ini", b"up one")
    entry("a/b/../c.txt", b"prefix gone")
    entry("../evil.txt", b"climbs")
    entry("sub/", b"", attr=(0o40755 << 16) | 0x10)
    entry("ro.txt", b"read only", attr=0o100444 << 16)
    entry("dosro.txt", b"dos read only", attr=0x21, system=0)
    entry("ut-mod.txt", b"ut", extra=struct.pack("<HHBl", 0x5455, 5, 1, 1000000000))
    entry("plain.txt", b"plain")
    entry("empty.txt", b"")
    entry("big.bin", bytes(range(256)) * 1000)
    entry("stored.txt", b"stored bytes", method=zipfile.ZIP_STORED)
    entry("中文/名字.txt", "内容".encode())
    entry("back\\slash\\deep.txt", b"backslashes")
)PY";
        WriteFile(m_dir / "make.py", script);
        const std::string zip = m_dir / "python.zip";
        EXPECT_EQ(
            RunCommand("python3 " + ShellQuote(m_dir / "make.py") + " " + ShellQuote(zip)).exitCode,
            0);
        return ReadFile(zip);
    }

    // Opens bytes (kept alive by the fixture) with the base folder set to out/.
    ZipHandlePtr Open(const std::string& bytes) {
        // The handle is given a pointer into m_bytes, not into the caller's string, so the
        // argument may be a temporary such as MakePythonZip()'s result.
        m_bytes = bytes;
        ZipHandlePtr handle = OpenZipFromMemory(m_bytes.data(), m_bytes.size());
        if (handle) {
            // The base folder is set only when opening worked; callers then assert that the handle
            // is non-null.
            SetZipBaseFolder(handle.get(), m_dir / "out");
        }
        return handle;
    }

    // Describes and extracts entry i under its own name.
    ZipResult ExtractOwn(ZipHandle* handle, int i) {
        ZipEntryInfo entry;
        const ZipResult described = GetZipEntry(handle, i, entry);
        // A failed description, such as HeaderMismatch, is returned as it is and nothing is
        // extracted; otherwise the stored, cleaned name is used relative to the base folder.
        return described != ZipResult::Ok ? described : ExtractZipEntry(handle, i, entry.name);
    }

    struct stat Stat(const std::string& relative) {
        struct stat st {};
        EXPECT_EQ(::stat((m_dir / ("out/" + relative)).c_str(), &st), 0) << relative;
        return st;
    }

    // Declared first so TZ is set before the other members are built and is restored only after
    // they are destroyed.
    FixedZone m_zone;
    TempDir m_dir;
    std::string m_bytes;
};

TEST_F(ZipExtractTest, ListsAndExtractsAPythonArchive) {
    ZipHandlePtr zip = Open(MakePythonZip());
    ASSERT_TRUE(zip);
    ZipEntryInfo count;
    // Index -1 describes the archive rather than an entry: index carries the count (15 here) and
    // name is empty.
    ASSERT_EQ(GetZipEntry(zip.get(), -1, count), ZipResult::Ok);
    ASSERT_EQ(count.index, 15);
    EXPECT_EQ(count.name, "");

    const char* names[] = {
        "temp/x.ini", "etc/x",   "x.ini",      "c.txt",         "../evil.txt",
        "sub/",       "ro.txt",  "dosro.txt",  "ut-mod.txt",    "plain.txt",
        "empty.txt",  "big.bin", "stored.txt", "中文/名字.txt", "back\\slash\\deep.txt"};
    for (int i = 0; i < count.index; ++i) {
        ZipEntryInfo entry;
        ASSERT_EQ(GetZipEntry(zip.get(), i, entry), ZipResult::Ok);
        EXPECT_EQ(entry.index, i);
        EXPECT_EQ(entry.name, names[i]);
        // Entry 4 kept its leading "..", so extracting it is refused with CannotCreate; every
        // other entry must extract.
        const ZipResult expected = i == 4 ? ZipResult::CannotCreate : ZipResult::Ok;
        EXPECT_EQ(ExtractZipEntry(zip.get(), i, entry.name), expected) << entry.name;
    }
    EXPECT_FALSE(platform::PathExists(m_dir / "evil.txt")) << "nothing lands above the base";
    EXPECT_FALSE(platform::PathExists(m_dir / "out/../evil.txt"));

    EXPECT_EQ(ReadFile(m_dir / "out/temp/x.ini"), "drive");
    EXPECT_EQ(ReadFile(m_dir / "out/etc/x"), "rooted");
    EXPECT_EQ(ReadFile(m_dir / "out/x.ini"), "up one");
    EXPECT_EQ(ReadFile(m_dir / "out/c.txt"), "prefix gone");
    EXPECT_TRUE(platform::IsDirectory(m_dir / "out/sub"));
    EXPECT_EQ(ReadFile(m_dir / "out/empty.txt"), "");
    std::string big;
    for (int i = 0; i < 1000; ++i) {
        for (int b = 0; b < 256; ++b) {
            big += static_cast<char>(b);
        }
    }
    EXPECT_EQ(ReadFile(m_dir / "out/big.bin"), big);
    EXPECT_EQ(ReadFile(m_dir / "out/stored.txt"), "stored bytes");
    EXPECT_EQ(ReadFile(m_dir / "out/中文/名字.txt"), "内容");
    // Backslashes in an entry name act as separators on extraction, creating the folders back/ and
    // slash/.
    EXPECT_EQ(ReadFile(m_dir / "out/back/slash/deep.txt"), "backslashes");

    // read-only entries become files without write bits, from either kind of host
    EXPECT_EQ(Stat("ro.txt").st_mode & 0222, 0u);
    EXPECT_EQ(Stat("dosro.txt").st_mode & 0222, 0u);
    EXPECT_NE(Stat("plain.txt").st_mode & 0200, 0u);

    // MS-DOS time read as local time for both times; "UT" replaces only what it carries
    const std::time_t dos = Utc(2020, 2, 29, 13, 45, 58) - kZoneOffset;
    EXPECT_EQ(Stat("plain.txt").st_mtime, dos);
    EXPECT_EQ(Stat("plain.txt").st_atime, dos);
    EXPECT_EQ(Stat("ut-mod.txt").st_mtime, 1000000000);
    // ut-mod's "UT" record has flags 1, so it replaces only modification and access keeps the
    // MS-DOS time.
    EXPECT_EQ(Stat("ut-mod.txt").st_atime, dos);
    ZipEntryInfo ut;
    ASSERT_EQ(GetZipEntry(zip.get(), 8, ut), ZipResult::Ok);
    EXPECT_EQ(ut.modificationTime, 1000000000);
    // creationTime comes from the MS-DOS time because the "UT" record carries no creation time.
    EXPECT_EQ(ut.creationTime, dos);

    // the sizes are the stored ones
    ZipEntryInfo stored;
    // Entry 12 is stored without compression, so both sizes are 12, the length of "stored bytes".
    ASSERT_EQ(GetZipEntry(zip.get(), 12, stored), ZipResult::Ok);
    EXPECT_EQ(stored.uncompressedSize, 12u);
    EXPECT_EQ(stored.compressedSize, 12u);

    EXPECT_EQ(CloseZipHandle(std::move(zip)), ZipResult::Ok);
}

TEST_F(ZipExtractTest, ExtractsAgainOverItsOwnFilesButNotOverReadOnlyOnes) {
    ZipHandlePtr zip = Open(MakePythonZip());
    ASSERT_TRUE(zip);
    ASSERT_EQ(ExtractOwn(zip.get(), 9), ZipResult::Ok);
    WriteFile(m_dir / "out/plain.txt", "changed by the user");
    // A writable file from an earlier extraction, even if edited since, is overwritten with the
    // entry's bytes.
    EXPECT_EQ(ExtractOwn(zip.get(), 9), ZipResult::Ok);
    EXPECT_EQ(ReadFile(m_dir / "out/plain.txt"), "plain");

    ASSERT_EQ(ExtractOwn(zip.get(), 6), ZipResult::Ok);
    // The read-only file left by the first extraction cannot be replaced, and its content stays
    // unchanged.
    EXPECT_EQ(ExtractOwn(zip.get(), 6), ZipResult::CannotCreate);
    EXPECT_EQ(ReadFile(m_dir / "out/ro.txt"), "read only");

    // a read-only entry over a writable file of the user's: the new file is read-only too
    WriteFile(m_dir / "out/dosro.txt", "the user's writable file");
    ASSERT_NE(Stat("dosro.txt").st_mode & 0200, 0u);
    ASSERT_EQ(ExtractOwn(zip.get(), 7), ZipResult::Ok);
    EXPECT_EQ(Stat("dosro.txt").st_mode & 0222, 0u);
    EXPECT_NE(ReadFile(m_dir / "out/dosro.txt"), "the user's writable file");

    // entries in any order, to any name, and an absolute name as the caller's choice
    EXPECT_EQ(ExtractZipEntry(zip.get(), 1, "renamed/x"), ZipResult::Ok);
    EXPECT_EQ(ReadFile(m_dir / "out/renamed/x"), "rooted");
    // An absolute output name ignores the base folder.
    EXPECT_EQ(ExtractZipEntry(zip.get(), 0, m_dir / "abs/x.ini"), ZipResult::Ok);
    EXPECT_EQ(ReadFile(m_dir / "abs/x.ini"), "drive");
    // A caller-given name that climbs above the base is refused, just like a stored name with a
    // leading "..".
    EXPECT_EQ(ExtractZipEntry(zip.get(), 0, "a/../../x"), ZipResult::CannotCreate);
}

TEST_F(ZipExtractTest, KeepsGoingAfterAnOutputThatCannotBeCreated) {
    ZipHandlePtr zip = Open(MakePythonZip());
    ASSERT_TRUE(zip);
    WriteFile(m_dir / "blocker", "a file where a folder should be");
    // The base folder is a regular file, so creating an output beneath it has to fail.
    ASSERT_EQ(SetZipBaseFolder(zip.get(), m_dir / "blocker"), ZipResult::Ok);
    EXPECT_EQ(ExtractOwn(zip.get(), 9), ZipResult::CannotCreate);
    // The same handle stays usable after the failure; the trailing slash on the new base makes no
    // difference to where files land.
    ASSERT_EQ(SetZipBaseFolder(zip.get(), m_dir / "out/"), ZipResult::Ok);
    EXPECT_EQ(ExtractOwn(zip.get(), 10), ZipResult::Ok);
    EXPECT_EQ(ExtractOwn(zip.get(), 9), ZipResult::Ok);
    EXPECT_EQ(ReadFile(m_dir / "out/plain.txt"), "plain");
}

// Only entry names take the archive's separator rule; a backslash in the base folder is part of
// a folder's name.
TEST_F(ZipExtractTest, ABackslashInTheBaseFolderIsPartOfItsName) {
    ZipHandlePtr zip = Open(MakePythonZip());
    ASSERT_TRUE(zip);
    const std::string base = m_dir / "da\\ta";
    ASSERT_TRUE(platform::MakeFolder(base));
    ASSERT_EQ(SetZipBaseFolder(zip.get(), base), ZipResult::Ok);
    EXPECT_EQ(ExtractOwn(zip.get(), 9), ZipResult::Ok);
    EXPECT_EQ(ReadFile(base + "/plain.txt"), "plain");
    // Had the backslash been split as a separator, a folder named "da" would exist.
    EXPECT_FALSE(platform::PathExists(m_dir / "da"));
}

TEST_F(ZipExtractTest, RejectsBadArguments) {
    ZipEntryInfo entry;
    EXPECT_EQ(GetZipEntry(nullptr, -1, entry), ZipResult::BadArguments);
    EXPECT_EQ(ExtractZipEntry(nullptr, 0, "x"), ZipResult::BadArguments);
    EXPECT_EQ(SetZipBaseFolder(nullptr, "/tmp"), ZipResult::BadArguments);
    EXPECT_EQ(CloseZipHandle(nullptr), ZipResult::BadArguments);

    ZipHandlePtr zip = Open(MakePythonZip());
    ASSERT_TRUE(zip);
    EXPECT_EQ(GetZipEntry(zip.get(), -2, entry), ZipResult::BadArguments);
    // 15 equals the count, so valid entry indices are 0 to 14; -1 is accepted by GetZipEntry only,
    // and ExtractZipEntry rejects it.
    EXPECT_EQ(GetZipEntry(zip.get(), 15, entry), ZipResult::BadArguments);
    EXPECT_EQ(ExtractZipEntry(zip.get(), -1, "x"), ZipResult::BadArguments);
    EXPECT_EQ(ExtractZipEntry(zip.get(), 15, "x"), ZipResult::BadArguments);

    // 17 is the length of the text, so the whole buffer is offered and it still fails to open.
    EXPECT_FALSE(OpenZipFromMemory("not a zip archive", 17));
    EXPECT_FALSE(OpenZipFromMemory(nullptr, 0));
}

TEST_F(ZipExtractTest, KeepsTheInfoZipTimesAndFolders) {
    const std::string src = m_dir / "src";
    ASSERT_EQ(
        RunCommand("mkdir -p " + ShellQuote(src + "/sub/deeper") + " && printf hello > " +
                   ShellQuote(src + "/sub/a.txt") + " && touch -d '2021-06-01 12:00:00 UTC' " +
                   ShellQuote(src + "/sub/a.txt") + " && cd " + ShellQuote(src) +
                   " && zip -q -r ../infozip.zip sub")
            .exitCode,
        0);
    ZipHandlePtr zip = Open(ReadFile(m_dir / "infozip.zip"));
    ASSERT_TRUE(zip);
    ZipEntryInfo count;
    ASSERT_EQ(GetZipEntry(zip.get(), -1, count), ZipResult::Ok);
    // zip -r stores sub/, sub/deeper/ and sub/a.txt as three entries.
    ASSERT_EQ(count.index, 3);
    for (int i = 0; i < count.index; ++i) {
        EXPECT_EQ(ExtractOwn(zip.get(), i), ZipResult::Ok) << i;
    }
    EXPECT_TRUE(platform::IsDirectory(m_dir / "out/sub/deeper"));
    EXPECT_EQ(ReadFile(m_dir / "out/sub/a.txt"), "hello");
    // the "UT" record carries both times exactly; the MS-DOS time only has 2-second steps
    EXPECT_EQ(Stat("sub/a.txt").st_mtime, Utc(2021, 6, 1, 12, 0, 0));
}

TEST_F(ZipExtractTest, EncryptedEntriesNeedAPassword) {
    WriteFile(m_dir / "secret.txt", "secret");
    // zip -P encrypts the entry with the given password; the extraction API takes no password.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(m_dir.Path()) + " && zip -q -P pw enc.zip secret.txt")
                  .exitCode,
              0);
    ZipHandlePtr zip = Open(ReadFile(m_dir / "enc.zip"));
    ASSERT_TRUE(zip);
    EXPECT_EQ(ExtractOwn(zip.get(), 0), ZipResult::PasswordNeeded);
    EXPECT_FALSE(platform::PathExists(m_dir / "out/secret.txt")) << "not even an empty file";
}

// The offset of the first local header's data, for damaging it.
std::size_t FirstDataOffset(const std::string& zip) {
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(zip[at]) | (static_cast<unsigned char>(zip[at + 1]) << 8);
    };
    // A local header has 30 fixed bytes, with the name length at offset 26 and the extra length at
    // 28, both little-endian; the data starts right after them. Offset 0 is the first local
    // header, because the archive begins with entry 0.
    return 30 + u16(26) + u16(28);
}

TEST_F(ZipExtractTest, DamagedArchivesEndWithAnError) {
    const std::string good = MakePythonZip();

    // cut in half: the directory is gone
    EXPECT_FALSE(OpenZipFromMemory(good.data(), good.size() / 2));

    // a wrong byte in stored data: inflating "works", the CRC does not; the file extracted
    // earlier stays as it was
    {
        ZipHandlePtr zip = Open(good);
        ASSERT_EQ(ExtractOwn(zip.get(), 12), ZipResult::Ok);
        const std::string needle = "stored bytes";
        std::string damaged = good;
        // The first match is entry 12's data, which is stored verbatim; flipping its low bit keeps
        // the length, so only the CRC check catches it.
        damaged[damaged.find(needle)] ^= 0x01;
        zip = Open(damaged);
        ASSERT_TRUE(zip);
        EXPECT_EQ(ExtractOwn(zip.get(), 12), ZipResult::InflateFailed);
        // The earlier copy survives, so a failed extraction does not replace an existing output.
        EXPECT_EQ(ReadFile(m_dir / "out/stored.txt"), needle);
    }
    // garbage in deflated data: no file at all, and nothing else left in the folder
    {
        std::string damaged = good;
        const std::size_t at = FirstDataOffset(damaged);
        // Entry 0 is deflated, so two 0xff bytes make its stream undecodable, and no partial file
        // is left in out/temp.
        damaged[at] = '\xff';
        damaged[at + 1] = '\xff';
        ZipHandlePtr zip = Open(damaged);
        ASSERT_TRUE(zip);
        EXPECT_EQ(ExtractOwn(zip.get(), 0), ZipResult::InflateFailed);
        EXPECT_EQ(platform::ListFolder(m_dir / "out/temp"), std::vector<std::string>{});
    }
    // a local header that does not agree with the directory
    {
        std::string damaged = good;
        // This breaks the first local header's "PK" signature while the central directory is
        // untouched, so only entry 0 is affected.
        damaged[0] = 'Q';
        ZipHandlePtr zip = Open(damaged);
        ASSERT_TRUE(zip);
        ZipEntryInfo entry;
        EXPECT_EQ(GetZipEntry(zip.get(), 0, entry), ZipResult::HeaderMismatch);
        EXPECT_EQ(ExtractZipEntry(zip.get(), 0, "x"), ZipResult::HeaderMismatch);
        EXPECT_EQ(ExtractOwn(zip.get(), 1), ZipResult::Ok) << "the next entry is still fine";
    }
    // the end record claims more entries than the directory holds
    {
        std::string damaged = good;
        const std::size_t eocd = damaged.rfind("PK\x05\x06");
        ASSERT_NE(eocd, std::string::npos);
        // Offsets 8 and 10 of the end record hold the low bytes of this disk's entry count and the
        // total entry count; 16 is one more than the 15 records, so index 15 passes the range
        // check but has no record behind it.
        damaged[eocd + 8] = damaged[eocd + 10] = 16;
        ZipHandlePtr zip = Open(damaged);
        ASSERT_TRUE(zip);
        ZipEntryInfo entry;
        EXPECT_EQ(GetZipEntry(zip.get(), 15, entry), ZipResult::HeaderMismatch);
        EXPECT_EQ(ExtractZipEntry(zip.get(), 15, "x"), ZipResult::HeaderMismatch);
        EXPECT_EQ(GetZipEntry(zip.get(), 3, entry), ZipResult::Ok) << "earlier entries still read";
    }
}

}  // namespace
