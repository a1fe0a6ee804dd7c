/*
 * Checks the ZIP resource built into the program. It is loaded as bytes, opened from memory and
 * given a base folder, and then each of its two entries is inspected and extracted there. Looking
 * up index -1 reports the entry count in the index field, and an index equal to that count is
 * refused. The settings file must match the default text byte for byte, and the icon's header is
 * checked field by field.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Resources.h"
#include "setup/ZipExtract.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// The default settings use CRLF line ends, and their 137 bytes are checked against both the
// entry's size and the extracted file.
const std::string kDefaultSettings =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

TEST(DataZipTest, HoldsTheDefaultSettingsAndTheUninstallIcon) {
    const auto data = platform::LoadResourceBytes("ZIP", 269);
    ASSERT_TRUE(data);
    ZipHandlePtr zip = OpenZipFromMemory(data->Data(), data->Size());
    ASSERT_TRUE(zip);
    TempDir dir;
    ASSERT_EQ(SetZipBaseFolder(zip.get(), dir.Path()), ZipResult::Ok);

    ZipEntryInfo entry;
    // Index -1 asks for the archive summary, whose index field holds the entry count, 2. That
    // makes index 2 one past the last entry, so it is refused.
    ASSERT_EQ(GetZipEntry(zip.get(), -1, entry), ZipResult::Ok);
    EXPECT_EQ(entry.index, 2);
    EXPECT_EQ(GetZipEntry(zip.get(), 2, entry), ZipResult::BadArguments);

    ASSERT_EQ(GetZipEntry(zip.get(), 0, entry), ZipResult::Ok);
    EXPECT_EQ(entry.name, "systemset.ini");
    EXPECT_EQ(entry.uncompressedSize, 137u);
    // A stored size below 137 bytes shows that the entry is compressed.
    EXPECT_LT(entry.compressedSize, 137u) << "deflated";
    EXPECT_EQ(entry.attributes & kZipAttrReadOnly, 0u);
    ASSERT_EQ(ExtractZipEntry(zip.get(), 0, entry.name), ZipResult::Ok);
    EXPECT_EQ(ReadFile(dir / "systemset.ini"), kDefaultSettings);
    EXPECT_EQ(kDefaultSettings.size(), 137u);

    ASSERT_EQ(GetZipEntry(zip.get(), 1, entry), ZipResult::Ok);
    EXPECT_EQ(entry.name, "uninstall.ico");
    EXPECT_EQ(entry.uncompressedSize, 1150u);
    ASSERT_EQ(ExtractZipEntry(zip.get(), 1, entry.name), ZipResult::Ok);
    const std::string icon = ReadFile(dir / "uninstall.ico");
    ASSERT_EQ(icon.size(), 1150u);
    // one 16 x 16 image of 32 bits per pixel, right after the directory
    EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(icon.substr(6, 2), "\x10\x10");
    EXPECT_EQ(icon[12], 32);
    // Byte 18 starts the image offset: a 6-byte header plus one 16-byte directory entry puts the
    // image at 22.
    EXPECT_EQ(icon[18], 22);
    EXPECT_EQ(CloseZipHandle(std::move(zip)), ZipResult::Ok);
}

TEST(DataZipTest, MissingResourcesAreReportedAsMissing) {
    // Id 268 has no ZIP resource, and id 269 under another type is not found either, so both give
    // an empty result.
    EXPECT_FALSE(platform::LoadResourceBytes("ZIP", 268));
    EXPECT_FALSE(platform::LoadResourceBytes("PNG", 269));
}

}  // namespace
