// Cookies as records between the launcher and the game host: every detail of a cookie comes
// back, and bytes that are not whole records never give a cookie that was not sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CookieRecords.h"

using platform::ParseCookies;
using platform::SameSitePolicy;
using platform::SerializeCookies;
using platform::WebCookie;

namespace {

// One of each kind a sign-in sets, with values that look like the format's own framing.
const std::vector<WebCookie> kCookies = {
    {.name = "qvsession", .value = "0f3a9c", .domain = "127.0.0.1"},
    {.name = "sid",
     .value = "12:abc\ncqv",  // not a valid value: left out by the writer, see below
     .domain = "login.example.test"},
    {.name = "token",
     .value = "9:1:\"x\"=,/ 你好",
     .domain = "example.test",
     .hostOnly = false,
     .path = "/game",
     .secure = true,
     .httpOnly = true,
     .sameSite = SameSitePolicy::Strict},
    {.name = "remember",
     .value = "",
     .domain = "www.example.test",
     .path = "/",
     .expires = 1893456000,
     .sameSite = SameSitePolicy::None},
    {.name = "", .value = "bare", .domain = "[::1]", .expires = 0},
    {.name = "late",
     .value = "v",
     .domain = "a-b_c.example.test",
     .hostOnly = false,
     .path = "/a;b",  // a path with ';' cannot be set: left out
     .httpOnly = true},
};

// Keeps the cookies IsWellFormedCookie accepts, in their order; this is what a round trip must
// return, since the writer leaves out the rest.
std::vector<WebCookie> WellFormed(const std::vector<WebCookie>& cookies) {
    std::vector<WebCookie> kept;
    for (const WebCookie& cookie : cookies) {
        if (platform::IsWellFormedCookie(cookie)) {
            kept.push_back(cookie);
        }
    }
    return kept;
}

TEST(CookieRecordsTest, EveryDetailOfEveryWellFormedCookieComesBackInOrder) {
    const std::vector<WebCookie> expected = WellFormed(kCookies);
    // Of the six cookies, sid (line break in its value) and late (';' in its path) are dropped,
    // leaving four.
    ASSERT_EQ(expected.size(), 4u);
    // The unfiltered list is serialized, so this also checks that the writer skips the malformed
    // cookies by itself.
    const auto parsed = ParseCookies(SerializeCookies(kCookies));
    EXPECT_TRUE(parsed.complete);
    EXPECT_EQ(parsed.cookies, expected);
}

TEST(CookieRecordsTest, NoCookiesIsAWholeStreamOfNone) {
    // An empty list round-trips as complete with no cookies, so complete means the stream ended
    // cleanly, not that cookies came back.
    const auto parsed = ParseCookies(SerializeCookies({}));
    EXPECT_TRUE(parsed.complete);
    EXPECT_TRUE(parsed.cookies.empty());
}

TEST(CookieRecordsTest, OnlyCookiesAnEngineMayBeGivenAreWellFormed) {
    const WebCookie good{.name = "a", .value = "b", .domain = "example.test"};
    struct Case {
        const char* what;
        WebCookie cookie;
        bool wellFormed;
    };
    // Copies good and applies one change, so each case differs from a well-formed cookie in a
    // single field.
    auto with = [&](auto change) {
        WebCookie cookie = good;
        change(cookie);
        return cookie;
    };
    const Case cases[] = {
        {"plain", good, true},
        {"no name, a value", with([](WebCookie& c) { c.name.clear(); }), true},
        {"no name, no value", with([](WebCookie& c) { c.name.clear(), c.value.clear(); }), false},
        {"'=' in the name", with([](WebCookie& c) { c.name = "a=b"; }), false},
        {"';' in the name", with([](WebCookie& c) { c.name = "a;b"; }), false},
        {"';' in the value", with([](WebCookie& c) { c.value = "b; Domain=evil.test"; }), false},
        {"line break in the value", with([](WebCookie& c) { c.value = "b\r\nSet-Cookie: x"; }),
         false},
        {"NUL in the value", with([](WebCookie& c) { c.value = std::string("b\0c", 3); }), false},
        {"DEL in the name", with([](WebCookie& c) { c.name = "a\x7f"; }), false},
        {"no domain", with([](WebCookie& c) { c.domain.clear(); }), false},
        {"leading dot", with([](WebCookie& c) { c.domain = ".example.test"; }), false},
        {"blank in the domain", with([](WebCookie& c) { c.domain = "exa mple.test"; }), false},
        {"'/' in the domain", with([](WebCookie& c) { c.domain = "example.test/x"; }), false},
        {"relative path", with([](WebCookie& c) { c.path = "game"; }), false},
        {"empty path", with([](WebCookie& c) { c.path.clear(); }), false},
        {"expiry before 1970", with([](WebCookie& c) { c.expires = -1; }), false},
        {"expiry in 9999", with([](WebCookie& c) { c.expires = 253402300799; }), true},
        {"expiry after 9999", with([](WebCookie& c) { c.expires = 253402300800; }), false},
        {"value of 8 KiB", with([](WebCookie& c) { c.value.assign(8192, 'v'); }), true},
        {"value over 8 KiB", with([](WebCookie& c) { c.value.assign(8193, 'v'); }), false},
    };
    // The boundary pairs pin exact limits: expiry 253402300799 passes and one more fails, and a
    // value of 8192 bytes passes while 8193 fails.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsWellFormedCookie(c.cookie), c.wellFormed) << c.what;
        // The writer leaves out what may not be set.
        EXPECT_EQ(ParseCookies(SerializeCookies(std::vector{c.cookie})).cookies.size(),
                  c.wellFormed ? 1 : 0)
            << c.what;
    }
}

TEST(CookieRecordsTest, ACutStreamGivesOnlyTheWholeRecordsBeforeTheCut) {
    const std::vector<WebCookie> sent = WellFormed(kCookies);
    const std::string whole = SerializeCookies(sent);
    // Where each record ends in the stream.
    std::vector<std::size_t> ends;
    // ends[n-1] is the stream length after n records, found by serializing the first n cookies,
    // since records follow one another after the same header.
    for (std::size_t n = 1; n <= sent.size(); ++n) {
        ends.push_back(SerializeCookies(std::vector(sent.begin(), sent.begin() + n)).size());
    }
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const auto parsed = ParseCookies(std::string_view(whole).substr(0, length));
        std::size_t wholeRecords = 0;
        // Counts records ending at or before the cut. For example, a cut one byte short of ends[0]
        // gives no cookies, and a cut exactly at ends[0] gives the first.
        while (wholeRecords < ends.size() && ends[wholeRecords] <= length) {
            ++wholeRecords;
        }
        ASSERT_EQ(parsed.cookies,
                  std::vector(sent.begin(), sent.begin() + static_cast<long>(wholeRecords)))
            << "cut at " << length;
        // Complete only when the cut falls right after the header or exactly at a record's end. A
        // cut at 0 or inside the header is incomplete.
        const bool atBoundary = length == SerializeCookies({}).size() ||
                                (wholeRecords > 0 && ends[wholeRecords - 1] == length);
        EXPECT_EQ(parsed.complete, atBoundary) << "cut at " << length;
    }
}

TEST(CookieRecordsTest, AChangedByteGivesOnlyWellFormedCookiesAndNoMore) {
    // The pipe is the two processes' own, so a changed byte is a fault, not an attack: it
    // must not crash the reader (the sanitizer build reads past no end), give a cookie an
    // engine may not be given, or give more cookies than were sent.
    const std::vector<WebCookie> sent = WellFormed(kCookies);
    const std::string whole = SerializeCookies(sent);
    // The replacements hit the framing bytes ':' and '\n', digits that change a length, a letter,
    // a dot, NUL, DEL and a high byte.
    const char replacements[] = {'\0', '\n', ':', ';', '0', '9', 'c', '.', '\x7f', '\xff'};
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const char replacement : replacements) {
            std::string bytes = whole;
            bytes[at] = replacement;
            const auto parsed = ParseCookies(bytes);
            // A changed byte may lose cookies but never gain any.
            ASSERT_LE(parsed.cookies.size(), sent.size()) << "byte " << at;
            for (const WebCookie& cookie : parsed.cookies) {
                EXPECT_TRUE(platform::IsWellFormedCookie(cookie))
                    << "byte " << at << " set to " << int(replacement);
            }
        }
    }
}

TEST(CookieRecordsTest, ForeignOrBrokenStreamsGiveNoCookie) {
    const std::string header = "qvcookies 1\n";
    // Each field is its byte length in decimal, a colon, then the bytes. Here they are name a,
    // value b, domain example.test (12 bytes), path /, host-only 1, an empty expiry, two 0 flags
    // and same-site lax. That makes nine fields after the leading c, ended by one LF.
    const std::string record = "c1:a1:b12:example.test1:/1:10:1:01:03:lax\n";
    // This base record parses, so each case below differs from an accepted stream only in what its
    // comment names.
    ASSERT_EQ(ParseCookies(header + record).cookies.size(), 1u);
    const std::string cases[] = {
        "",
        "qvcookies 2\n" + record,
        "QVCOOKIES 1\n" + record,
        record,
        header + "d" + record.substr(1),
        header + "c1:a1:b12:example.test1:/1:10:1:01:03:lax",       // no record end
        header + "c1:a1:b12:example.test1:/1:10:1:01:03:lax\r\n",   // another end
        header + "c1:a1:b12:example.test1:/1:20:1:01:03:lax\n",     // host-only "2"
        header + "c1:a1:b12:example.test1:/1:12:-51:01:03:lax\n",   // expiry "-5"
        header + "c1:a1:b12:example.test1:/1:12:+51:01:03:lax\n",   // expiry "+5"
        header + "c1:a1:b12:example.test1:/1:13:1e51:01:03:lax\n",  // expiry "1e5"
        header + "c1:a1:b12:example.test1:/1:12:051:01:03:lax\n",   // expiry "05"
        header + "c1:a1:b12:example.test1:/1:120:999999999999999999991:01:03:lax\n",
        header + "c1:a1:b12:example.test1:/1:10:1:01:03:LAX\n",  // same-site case
        header + "c1:a1:b12:example.test1:/1:10:1:01:04:laxx\n",
        header + "c01:a1:b12:example.test1:/1:10:1:01:03:lax\n",  // leading zero
        header + "c:a1:b12:example.test1:/1:10:1:01:03:lax\n",    // no length
        header + "c-1:a1:b12:example.test1:/1:10:1:01:03:lax\n",
        header + "c99999:a1:b12:example.test1:/1:10:1:01:03:lax\n",  // longer than the rest
        header + "c999999999999999999999:a\n",                       // a length that overflows
        header + "c1:a1:b12:example.test1:/1:10:1:01:0\n",           // eight fields
        header + "c1:a1:b12:example.test1:/1:10:1:01:03:lax0:\n",    // ten fields
        header + "c1:a1:b13:.example.test1:/1:00:1:01:03:lax\n",     // dot and host-only 0
        header + "c1:a1:b12:example.test1:x1:10:1:01:03:lax\n",      // path "x"
        std::string(1 << 20, 'c'),
    };
    // Every broken stream gives no cookie and is incomplete. The message cuts bytes to 80 because
    // one case is 1 MiB of 'c'.
    for (const std::string& bytes : cases) {
        const auto parsed = ParseCookies(bytes);
        EXPECT_TRUE(parsed.cookies.empty()) << bytes.substr(0, 80);
        EXPECT_FALSE(parsed.complete) << bytes.substr(0, 80);
    }
}

TEST(CookieRecordsTest, NothingAfterABrokenRecordIsTrusted) {
    const WebCookie first{.name = "a", .value = "1", .domain = "example.test"};
    const WebCookie third{.name = "c", .value = "3", .domain = "example.test"};
    const std::string header = "qvcookies 1\n";
    const std::string one = SerializeCookies(std::vector{first}).substr(header.size());
    const std::string three = SerializeCookies(std::vector{third}).substr(header.size());
    // c1:b1:2 holds only two fields before its LF. Parsing stops there, so the well-formed third
    // record after it is dropped too.
    const auto parsed = ParseCookies(header + one + "c1:b1:2\n" + three);
    EXPECT_EQ(parsed.cookies, std::vector<WebCookie>{first});
    EXPECT_FALSE(parsed.complete);
}

}  // namespace
