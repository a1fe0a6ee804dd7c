/*
 * Checks ComputeFileMd5 against the md5sum tool, on an empty file and on a random file of
 * 3,000,000 bytes, and against known digests. The digest is appended to the given string as 32
 * lowercase hex characters. On failure, for a missing path or a folder, the string is left as it
 * was.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "update/FileDigest.h"

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileDigestTest, MatchesMd5sum) {
    TempDir dir;
    WriteFile(dir / "empty", "");
    RunCommand("head -c 3000000 /dev/urandom > " + ShellQuote(dir / "random file"));
    for (const char* name : {"empty", "random file"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        const auto md5sum = RunCommand("md5sum < " + ShellQuote(path));
        ASSERT_EQ(md5sum.exitCode, 0);
        std::string digest;
        ASSERT_TRUE(ComputeFileMd5(path, digest));
        // md5sum prints the digest followed by a file marker, so only its first 32 characters are
        // compared.
        EXPECT_EQ(digest, md5sum.output.substr(0, 32));
    }
    std::string digest;
    ASSERT_TRUE(ComputeFileMd5(dir / "empty", digest));
    EXPECT_EQ(digest, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileDigestTest, AppendsOnlyOnSuccess) {
    TempDir dir;
    WriteFile(dir / "a", "abc");
    // The string starts with a prefix to show that the digest is appended after it, not written
    // over it.
    std::string digest = "md5=";
    ASSERT_TRUE(ComputeFileMd5(dir / "a", digest));
    EXPECT_EQ(digest, "md5=900150983cd24fb0d6963f7d28e17f72");
    std::string untouched = "kept";
    EXPECT_FALSE(ComputeFileMd5(dir / "missing", untouched));
    EXPECT_FALSE(ComputeFileMd5(dir.Path(), untouched));
    EXPECT_EQ(untouched, "kept");
}

}  // namespace
