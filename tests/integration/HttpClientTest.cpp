// The HTTP client's results against the local publisher site and a closed port: every failure
// is a value that names its kind, and the network's failures keep the network stack's text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "LocalSite.h"
#include "platform/HttpClient.h"
#include "support/TestSupport.h"

using platform::HttpFailure;
using platform::HttpGet;
using platform::PiecesEnd;
using testing_support::TempDir;

namespace {

const platform::HttpOptions kOptions{"tests", 10};

TEST(HttpClientTest, AnAddressThatCannotBeRequestedIsNoNetworkFailure) {
    // "123456" has no scheme or host, so the request is refused before any connection. The failure
    // is BadAddress, not Network, and no response object exists.
    const auto got = HttpGet("123456", kOptions);
    EXPECT_FALSE(got);
    EXPECT_EQ(got.failure, HttpFailure::BadAddress);
    EXPECT_EQ(got.value, nullptr);
}

TEST(HttpClientTest, NoAnswerIsANetworkFailureWithItsReason) {
    // Nothing listens on the UnusedPort port, so the local kernel refuses the connect, and detail
    // keeps the system's "Connection refused" text.
    const auto got = HttpGet("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", kOptions);
    EXPECT_EQ(got.failure, HttpFailure::Network);
    EXPECT_EQ(got.value, nullptr);
    EXPECT_NE(got.detail.find("Connection refused"), std::string::npos) << got.detail;
}

TEST(HttpClientTest, ABodyIsReadWholeOrRefusedWhenTooLarge) {
    // The site answers the version query with exactly these ten bytes, so the limits of 10 and 9
    // below sit on either side of the body length.
    LocalSite site({"--version-answer", "0123456789"});
    const std::string url = site.Base() + "/getClientVersion.php?p=plexo&g=qv&v=1";
    {
        const auto got = HttpGet(url, kOptions);
        ASSERT_TRUE(got) << got.detail;
        EXPECT_EQ(got.value->Status(), 200u);
        // A body of exactly the limit's length is accepted whole.
        const auto body = got.value->ReadAll(10);
        ASSERT_TRUE(body) << body.detail;
        EXPECT_EQ(body.value, "0123456789");
    }
    {
        const auto got = HttpGet(url, kOptions);
        ASSERT_TRUE(got) << got.detail;
        // One byte under the body length gives TooLarge with an empty value, so no truncated body
        // is handed out.
        const auto body = got.value->ReadAll(9);
        EXPECT_EQ(body.failure, HttpFailure::TooLarge);
        EXPECT_EQ(body.value, "");
    }
}

TEST(HttpClientTest, ABodyThatBreaksOffIsANetworkFailure) {
    TempDir builds;
    const std::string bytes(256 * 1024, 'b');
    testing_support::WriteFile(builds / "build", bytes);
    // The fault option makes the site reset the connection partway through this file's body.
    LocalSite site({"--builds", builds.Path(), "--fault", "/builds/build=reset,after=body"});

    const auto got = HttpGet(site.Base() + "/builds/build", kOptions);
    ASSERT_TRUE(got) << got.detail;
    std::string received;
    std::vector<char> buffer(4096);
    // The consumer returns true to keep reading into the 4096-byte buffer until the reset ends the
    // read with a Network failure.
    const auto read = got.value->ReadPieces(buffer, [&](std::string_view piece) {
        received.append(piece);
        return true;
    });
    EXPECT_EQ(read.failure, HttpFailure::Network);
    EXPECT_NE(read.detail.find("Connection reset by peer"), std::string::npos) << read.detail;
    // Half the body is sent before the reset; what of it arrives is up to the kernel.
    EXPECT_LT(received.size(), bytes.size());

    // A fresh request meets the same fault through ReadAll, so both reading paths must report the
    // reset the same way.
    const auto again = HttpGet(site.Base() + "/builds/build", kOptions);
    ASSERT_TRUE(again) << again.detail;
    const auto body = again.value->ReadAll(bytes.size());
    EXPECT_EQ(body.failure, HttpFailure::Network);
    EXPECT_NE(body.detail.find("Connection reset by peer"), std::string::npos) << body.detail;
}

TEST(HttpClientTest, ReadingInPiecesStopsWhenTheConsumerSaysSo) {
    TempDir builds;
    testing_support::WriteFile(builds / "build", std::string(64 * 1024, 'b'));
    LocalSite site({"--builds", builds.Path()});
    const auto got = HttpGet(site.Base() + "/builds/build", kOptions);
    ASSERT_TRUE(got) << got.detail;
    int pieces = 0;
    std::vector<char> buffer(1000);
    const auto read = got.value->ReadPieces(buffer, [&](std::string_view piece) {
        // No piece may exceed the buffer's size.
        EXPECT_LE(piece.size(), 1000u);
        // ++pieces gives 1, 2 and then 3, and 3 < 3 is false, so exactly three pieces are consumed
        // and the read ends as Stopped, not as a failure.
        return ++pieces < 3;
    });
    ASSERT_TRUE(read) << read.detail;
    EXPECT_EQ(read.value, PiecesEnd::Stopped);
    EXPECT_EQ(pieces, 3);

    // A whole body ends with End, and a piece of the end is not another piece.
    const auto whole = HttpGet(site.Base() + "/builds/build", kOptions);
    ASSERT_TRUE(whole) << whole.detail;
    std::size_t total = 0;
    const auto all = whole.value->ReadPieces(buffer, [&](std::string_view piece) {
        total += piece.size();
        return true;
    });
    ASSERT_TRUE(all) << all.detail;
    EXPECT_EQ(all.value, PiecesEnd::End);
    // 65536 bytes through a 1000-byte buffer arrive as 65 full pieces and one of 536. The sum
    // shows that no byte is lost or delivered twice.
    EXPECT_EQ(total, 64u * 1024);
}

}  // namespace
