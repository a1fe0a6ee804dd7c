// Update keys and signatures in minisign's format, checked on text fixtures made once with
// minisign 0.11 from a fixed key pair and a small file.
#include "update/UpdateSignature.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// minisign -G -W: "untrusted comment: minisign public key 93D1B279AD89CD2" (minisign leaves
// out the leading zero of the id).
constexpr const char* kKeyComment = "untrusted comment: minisign public key 93D1B279AD89CD2";
// The key line as the program receives it. Parsing must yield kKeyId and kKeyBytes.
constexpr const char* kKeyLine = "RWTSnNiaJxs9CerXLRqhyS3uY6yKxZUAJydGabmHWiUQyXEmlse+zIgC";
// The id as FormatKeyId prints it: sixteen upper-case hex digits, including the leading zero the
// comment above lacks.
constexpr const char* kKeyId = "093D1B279AD89CD2";
// The 32 key bytes in lower-case hex, in the form Hex produces.
constexpr const char* kKeyBytes =
    "ead72d1aa1c92dee63ac8ac5950027274669b9875a2510c9712696c7becc8802";

// minisign -S -m build.txt -t "orvenna 1.0.0.9", build.txt holding kBuild.
constexpr const char* kBuild = "build 1.0.0.9\n";
constexpr const char* kUntrusted = "untrusted comment: signature from minisign secret key";
// The file signature line. Every signature text below is built from these four constants, in the
// order untrusted comment, signature, trusted comment, comment signature.
constexpr const char* kSignature =
    "RUTSnNiaJxs9CVomYIrwXjoejCG7frgEM0VJV+ghV6JXe5mn0lCAhy60aoPMWRK76n+x2GLBNVljrILrH/qS+JwBgPWgSa"
    "zUGAA=";
constexpr const char* kTrusted = "trusted comment: orvenna 1.0.0.9";
// The comment signature. The cases below show it fails when either the trusted comment or the file
// signature it stands beside changes.
constexpr const char* kGlobal =
    "3VjusDOGx72COcFtezw8KADYgwnUi5H1bWJjR/Pn/Hd2dQA/42Uw4nIUPExEFYtVT8d254bGCP88f2WYiHtmBA==";
// The same file and comment signed with minisign -S -l (the legacy whole-file form).
constexpr const char* kLegacySignature =
    "RWTSnNiaJxs9CSxVH6vq5iMuJxxHJN9u+jcsEEtjcQf1lrWP4vVgYMcer/XSrMO6ThYMQH+BQE8CX8i4QmnGxpGa9yhAX1"
    "7rPQw=";
// Matches only kLegacySignature, which is why pairing it with kSignature is refused.
constexpr const char* kLegacyGlobal =
    "hrP/r/jpGspcyrnDUjGHIlMmMatTRTCAdRCyFFYkL95mjrhteMUGfqZpvgl1Gf94ErwKKWy+eGpwukfs568fCA==";
// Another key pair's public key.
constexpr const char* kOtherKeyLine = "RWTWZkDyTKn55xjoPcaxTuJ8uOwEircSTjsyiKUR0Qp4eZv5qeelCFSG";

// Puts end after every line, the last one included. Callers cut that final end off to test a file
// without one.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

// Two lower-case hex digits per byte, in array order, for comparison with kKeyBytes.
std::string Hex(const std::array<unsigned char, 32>& bytes) {
    std::string text;
    for (const unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

// EXPECT_TRUE records a failure if the fixture stops parsing, while value_or keeps the test
// running with an empty key instead of throwing.
UpdateKey FixtureKey() {
    const auto key = ParseUpdateKey(kKeyLine);
    EXPECT_TRUE(key);
    return key.value_or(UpdateKey{});
}

UpdateKey OtherKey() {
    const auto key = ParseUpdateKey(kOtherKeyLine);
    EXPECT_TRUE(key);
    return key.value_or(UpdateKey{});
}

// s with the character at index replaced.
std::string With(std::string s, std::size_t index, char c) {
    // at throws on an index past the end, so a wrong index fails the test instead of writing
    // outside the string.
    s.at(index) = c;
    return s;
}

TEST(UpdateKeyTest, ParsesTheKeyLineAloneOrAfterItsComment) {
    const std::string comment = kKeyComment;
    const std::string line = kKeyLine;
    // Leading blank lines, CR LF ends, blanks around the key line, and an optional comment line
    // before it are all accepted.
    for (const std::string& text : {
             line,
             comment + "\n" + line,
             comment + "\n" + line + "\n",
             comment + "\r\n" + line + "\r\n",
             "  \n\t" + line + " \r\n\n",
             comment + "\n  " + line + "  \n",
         }) {
        SCOPED_TRACE(text);
        const auto key = ParseUpdateKey(text);
        ASSERT_TRUE(key);
        EXPECT_EQ(FormatKeyId(key->id), kKeyId);
        EXPECT_EQ(Hex(key->key), kKeyBytes);
    }
}

TEST(UpdateKeyTest, RefusesWhatIsNotOneWellFormedKey) {
    const std::string line = kKeyLine;
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case breaks one rule. These are: exact length, the standard base64 alphabet with no
    // padding or blanks inside, the key algorithm, a single key line, and only an untrusted
    // comment line before the key line and nothing after it.
    const Case cases[] = {
        {"empty", ""},
        {"blanks only", " \n\t\r\n"},
        {"comment only", kKeyComment},
        {"one group short", line.substr(0, 52)},
        {"one group long", line + "AAAA"},
        {"one character short", line.substr(0, 55)},
        {"character outside base64", With(line, 20, '*')},
        {"url-safe alphabet", With(line, line.find('+'), '-')},
        {"padding inside", With(line, 20, '=')},
        {"blank inside", With(line, 20, ' ')},
        {"algorithm ED", With(line, 1, 'U')},
        {"a signature line", kSignature},
        {"two key lines", line + "\n" + kOtherKeyLine},
        {"comment of another kind", std::string("comment: x\n") + line},
        {"key line before its comment", line + "\n" + kKeyComment},
        {"text after the key", line + "\nmore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseUpdateKey(c.text));
    }
}

TEST(UpdateKeyTest, TheBuildTrustsSomeKey) {
    // Only checks that the built-in list is not empty; its keys are not compared with the
    // fixture's.
    EXPECT_FALSE(TrustedUpdateKeys().empty());
}

TEST(UpdateKeyIdTest, PrintsTheIdAsALittleEndianNumber) {
    struct Case {
        std::array<unsigned char, 8> id;
        const char* text;
    };
    // The eight bytes are read as a little-endian number, so the last byte prints first: bytes 01
    // to 08 give 0807060504030201. The second row is the fixture key's id.
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, "0807060504030201"},
        {{0xd2, 0x9c, 0xd8, 0x9a, 0x27, 0x1b, 0x3d, 0x09}, "093D1B279AD89CD2"},
        {{0x19, 0xbd, 0x0f, 0x94, 0x09, 0x26, 0x3a, 0xb1}, "B13A2609940FBD19"},
        {{}, "0000000000000000"},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "FFFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatKeyId(c.id), c.text);
    }
}

class BuildSignatureTest : public testing::Test {
protected:
    void SetUp() override { WriteFile(m_build, kBuild); }

    // Checks the build file written in SetUp. The one-argument form trusts only the fixture key.
    SignatureVerdict Verify(const std::string& signature,
                            const std::vector<UpdateKey>& keys) const {
        return VerifyBuildSignature(m_build, signature, keys);
    }
    SignatureVerdict Verify(const std::string& signature) const {
        return Verify(signature, {FixtureKey()});
    }

    TempDir m_dir;
    // Built from m_dir, so m_dir must be declared first in order to be initialized first.
    std::string m_build = m_dir / "build.txt";
};

TEST_F(BuildSignatureTest, AcceptsTheSignatureWhateverItsLineEnds) {
    const std::vector<std::string> lines = {kUntrusted, kSignature, kTrusted, kGlobal};
    struct Case {
        const char* name;
        std::string text;
    };
    // Line ends may be LF or CR LF, the last one may be missing, blank lines may follow, and the
    // untrusted comment's text is not checked.
    const Case cases[] = {
        {"LF", Lines(lines)},
        {"CRLF", Lines(lines, "\r\n")},
        {"no final line end", Lines(lines).substr(0, Lines(lines).size() - 1)},
        {"CRLF, no final line end",
         Lines(lines, "\r\n").substr(0, Lines(lines, "\r\n").size() - 2)},
        {"blank lines after", Lines(lines) + "\n \r\n"},
        {"other untrusted comment",
         Lines({"untrusted comment: anything at all", kSignature, kTrusted, kGlobal})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureVerdict verdict = Verify(c.text);
        EXPECT_TRUE(verdict.trusted);
        // On success, detail carries the id of the key that verified the signature.
        EXPECT_EQ(verdict.detail, kKeyId);
    }
}

TEST_F(BuildSignatureTest, RefusesMalformedSignatureText) {
    const std::string sig = kSignature;
    const std::string global = kGlobal;
    struct Case {
        const char* name;
        std::string text;
        const char* detail;
    };
    // Bare CR ends leave a single line, so that text counts as missing lines. Each rule broken has
    // its own detail text.
    const Case cases[] = {
        {"empty", "", "malformed signature (missing lines)"},
        {"three lines", Lines({kUntrusted, kSignature, kTrusted}),
         "malformed signature (missing lines)"},
        {"CR line ends", Lines({kUntrusted, kSignature, kTrusted, kGlobal}, "\r"),
         "malformed signature (missing lines)"},
        {"no untrusted comment", Lines({kSignature, kTrusted, kGlobal}),
         "malformed signature (missing lines)"},
        {"first line not a comment", Lines({"comment: x", kSignature, kTrusted, kGlobal}),
         "malformed signature (no untrusted comment line)"},
        {"signature outside base64", Lines({kUntrusted, With(sig, 30, '*'), kTrusted, kGlobal}),
         "malformed signature (bad signature line)"},
        {"signature a group short", Lines({kUntrusted, sig.substr(4), kTrusted, kGlobal}),
         "malformed signature (bad signature line)"},
        {"signature a group long", Lines({kUntrusted, "AAAA" + sig, kTrusted, kGlobal}),
         "malformed signature (bad signature line)"},
        {"signature without padding",
         Lines({kUntrusted, sig.substr(0, sig.size() - 1), kTrusted, kGlobal}),
         "malformed signature (bad signature line)"},
        {"signature with a trailing blank", Lines({kUntrusted, sig + " ", kTrusted, kGlobal}),
         "malformed signature (bad signature line)"},
        {"empty signature line", Lines({kUntrusted, "", kTrusted, kGlobal}),
         "malformed signature (bad signature line)"},
        {"trusted comment without its blank",
         Lines({kUntrusted, kSignature, "trusted comment:orvenna 1.0.0.9", kGlobal}),
         "malformed signature (no trusted comment line)"},
        {"trusted comment missing", Lines({kUntrusted, kSignature, kGlobal, kGlobal}),
         "malformed signature (no trusted comment line)"},
        {"comment signature a group short",
         Lines({kUntrusted, kSignature, kTrusted, global.substr(4)}),
         "malformed signature (bad comment signature line)"},
        {"comment signature is the file signature",
         Lines({kUntrusted, kSignature, kTrusted, kSignature}),
         "malformed signature (bad comment signature line)"},
        {"empty comment signature line", Lines({kUntrusted, kSignature, kTrusted, ""}),
         "malformed signature (bad comment signature line)"},
        {"text after", Lines({kUntrusted, kSignature, kTrusted, kGlobal, "x"}),
         "malformed signature (text after the comment signature)"},
        {"two signatures",
         Lines({kUntrusted, kSignature, kTrusted, kGlobal}) +
             Lines({kUntrusted, kSignature, kTrusted, kGlobal}),
         "malformed signature (text after the comment signature)"},
        // Well formed but for its size: blank lines after it are otherwise allowed.
        {"over 64 KiB",
         Lines({kUntrusted, kSignature, kTrusted, kGlobal}) + std::string(64 * 1024, '\n'),
         "signature file too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureVerdict verdict = Verify(c.text);
        EXPECT_FALSE(verdict.trusted);
        EXPECT_EQ(verdict.detail, c.detail);
    }
}

TEST_F(BuildSignatureTest, RefusesWhatDoesNotVerify) {
    const std::string sig = kSignature;
    const std::string global = kGlobal;
    // A byte of the 64-byte signature and of the comment signature changed, the base64 kept
    // well formed (the last character before the padding would only touch unused bits).
    const std::string badSig = With(sig, 40, sig[40] == 'A' ? 'B' : 'A');
    const std::string badGlobal = With(global, 40, global[40] == 'A' ? 'B' : 'A');
    UpdateKey sameIdOtherKey = OtherKey();
    // A different key under the fixture's id gets past the id match, so the verdict comes from the
    // signature bytes rather than "untrusted key".
    sameIdOtherKey.id = FixtureKey().id;
    struct Case {
        const char* name;
        std::string text;
        std::vector<UpdateKey> keys;
        const char* detail;
    };
    // With no key of the signature's id, the verdict names that id. With a key of that id, the
    // signature bytes decide.
    const Case cases[] = {
        {"legacy whole-file signature",
         Lines({kUntrusted, kLegacySignature, kTrusted, kLegacyGlobal}),
         {FixtureKey()},
         "unsupported signature algorithm"},
        {"no keys",
         Lines({kUntrusted, kSignature, kTrusted, kGlobal}),
         {},
         "untrusted key 093D1B279AD89CD2"},
        {"another key only",
         Lines({kUntrusted, kSignature, kTrusted, kGlobal}),
         {OtherKey()},
         "untrusted key 093D1B279AD89CD2"},
        {"another key under the same id",
         Lines({kUntrusted, kSignature, kTrusted, kGlobal}),
         {sameIdOtherKey},
         "signature does not match the build"},
        {"signature bytes changed",
         Lines({kUntrusted, badSig, kTrusted, kGlobal}),
         {FixtureKey()},
         "signature does not match the build"},
        {"trusted comment changed",
         Lines({kUntrusted, kSignature, "trusted comment: orvenna 9.0.0.0", kGlobal}),
         {FixtureKey()},
         "trusted comment signature does not match"},
        {"trusted comment with a trailing blank",
         Lines({kUntrusted, kSignature, std::string(kTrusted) + " ", kGlobal}),
         {FixtureKey()},
         "trusted comment signature does not match"},
        {"comment signature bytes changed",
         Lines({kUntrusted, kSignature, kTrusted, badGlobal}),
         {FixtureKey()},
         "trusted comment signature does not match"},
        {"comment signature of the legacy signature",
         Lines({kUntrusted, kSignature, kTrusted, kLegacyGlobal}),
         {FixtureKey()},
         "trusted comment signature does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureVerdict verdict = Verify(c.text, c.keys);
        EXPECT_FALSE(verdict.trusted);
        EXPECT_EQ(verdict.detail, c.detail);
    }
}

// The signing key is accepted whichever place it holds in the list.
TEST_F(BuildSignatureTest, AnyKeyOfTheListMaySign) {
    const std::string text = Lines({kUntrusted, kSignature, kTrusted, kGlobal});
    for (const auto& keys : {std::vector<UpdateKey>{OtherKey(), FixtureKey()},
                             std::vector<UpdateKey>{FixtureKey(), OtherKey()}}) {
        const SignatureVerdict verdict = Verify(text, keys);
        EXPECT_TRUE(verdict.trusted);
        EXPECT_EQ(verdict.detail, kKeyId);
    }
}

// Changing, adding or removing one byte of the build, or emptying it, breaks the signature. A
// missing file and a folder both give "cannot read the build file".
TEST_F(BuildSignatureTest, ChecksTheFileItself) {
    const std::string text = Lines({kUntrusted, kSignature, kTrusted, kGlobal});
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        const char* detail;
    };
    const Case cases[] = {
        {"one byte changed", "build 1.0.0.8\n", "signature does not match the build"},
        {"one byte more", "build 1.0.0.9\n\n", "signature does not match the build"},
        {"one byte less", "build 1.0.0.9", "signature does not match the build"},
        {"empty", "", "signature does not match the build"},
        {"missing", nullptr, "cannot read the build file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file named after it; the missing case never writes one.
        const std::string path = m_dir / c.name;
        if (c.content != nullptr) {
            WriteFile(path, c.content);
        }
        const SignatureVerdict verdict = VerifyBuildSignature(path, text, {FixtureKey()});
        EXPECT_FALSE(verdict.trusted);
        EXPECT_EQ(verdict.detail, c.detail);
    }
    const SignatureVerdict folder = VerifyBuildSignature(m_dir.Path(), text, {FixtureKey()});
    EXPECT_FALSE(folder.trusted);
    EXPECT_EQ(folder.detail, "cannot read the build file");
}

}  // namespace
