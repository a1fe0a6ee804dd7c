// Build signatures made by the real minisign tool, checked by the self-update's verifier.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/GLibHandles.h"
#include "support/TestSupport.h"
#include "update/UpdateSignature.h"

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A key pair made by minisign -G, with the id minisign wrote in the public key's comment.
struct KeyPair {
    std::string publicFile;
    std::string secretFile;
    // Parsed from the public key file; left default when parsing fails, so later expectations fail
    // instead of crashing.
    UpdateKey key;
    // PadId turns it into the 16-digit form the verifier reports.
    std::string printedId;  // as minisign prints it, without leading zeros
};

// Pseudo-random bytes that are not a whole number of read pieces.
std::string BuildBytes() {
    // A fixed seed gives the same bytes in every run.
    std::mt19937 random(20240611);
    // 3 × 1048576 + 4099 = 3149827 bytes, so a reader that works in pieces ends with a partial
    // piece.
    std::string bytes(3 * 1024 * 1024 + 4099, '\0');
    for (char& c : bytes) {
        // Each draw keeps only its low 8 bits.
        c = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

// Pads with zeros on the left to 16 characters, so a printed id of "ABC" becomes 13 zeros followed
// by "ABC"; ids of 16 or more characters stay unchanged.
std::string PadId(const std::string& printed) {
    return std::string(printed.size() < 16 ? 16 - printed.size() : 0, '0') + printed;
}

class MinisignSignatureTest : public testing::Test {
protected:
    void SetUp() override {
        // Tests are skipped, not failed, when minisign is not on the PATH.
        platform::GCharPtr found(g_find_program_in_path("minisign"));
        if (!found) {
            GTEST_SKIP() << "the minisign tool is not installed (Debian package minisign)";
        }
        m_minisign = found.get();
    }

    std::string Minisign(const std::string& arguments) const {
        // Input from /dev/null makes any prompt read end of input instead of waiting; error output
        // joins the captured output for failure messages.
        return ShellQuote(m_minisign) + " " + arguments + " </dev/null 2>&1";
    }

    KeyPair MakeKeyPair(const std::string& name) const {
        KeyPair pair{m_dir / (name + ".pub"), m_dir / (name + ".key"), {}, {}};
        // -G makes a key pair and -W leaves the secret key without a password, so signing needs no
        // input.
        const auto made = RunCommand(Minisign("-G -W -p " + ShellQuote(pair.publicFile) + " -s " +
                                              ShellQuote(pair.secretFile)));
        EXPECT_EQ(made.exitCode, 0) << made.output;
        const std::string text = ReadFile(pair.publicFile);
        const std::string prefix = "untrusted comment: minisign public key ";
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        // The id is the rest of the first line after the fixed prefix.
        pair.printedId = text.substr(prefix.size(), text.find('\n') - prefix.size());
        const auto key = ParseUpdateKey(text);
        EXPECT_TRUE(key) << text;
        pair.key = key.value_or(UpdateKey{});
        return pair;
    }

    // Signs file with minisign and returns the signature text.
    std::string Sign(const std::string& file, const std::string& secretFile,
                     const std::string& options = "") const {
        const std::string signature = file + ".minisig";
        const auto signed_ = RunCommand(
            Minisign("-S " + options + " -s " + ShellQuote(secretFile) + " -m " + ShellQuote(file) +
                     " -x " + ShellQuote(signature) + " -t " + ShellQuote("orvenna 1.0.0.9")));
        EXPECT_EQ(signed_.exitCode, 0) << signed_.output;
        return ReadFile(signature);
    }

    // Whether minisign itself accepts signature for file under publicFile.
    bool MinisignAccepts(const std::string& file, const std::string& signature,
                         const std::string& publicFile) const {
        // One fixed file, overwritten by each call.
        const std::string signatureFile = m_dir / "check.minisig";
        WriteFile(signatureFile, signature);
        // -V verifies and -q keeps it quiet; only the exit code decides.
        return RunCommand(Minisign("-V -q -p " + ShellQuote(publicFile) + " -x " +
                                   ShellQuote(signatureFile) + " -m " + ShellQuote(file)))
                   .exitCode == 0;
    }

    std::string m_minisign;
    TempDir m_dir;
};

TEST_F(MinisignSignatureTest, AcceptsBuildsSignedByAnyKeyOfTheList) {
    const KeyPair first = MakeKeyPair("first");
    const KeyPair second = MakeKeyPair("second");
    // Distinct ids let the verdict's detail show which key matched.
    ASSERT_NE(first.key.id, second.key.id);
    const std::string build = m_dir / "build";
    WriteFile(build, BuildBytes());
    const std::vector<UpdateKey> keys = {first.key, second.key};
    // Each signer's signature is checked against the list holding both keys, and the detail must
    // name that signer's key.
    for (const KeyPair* pair : {&first, &second}) {
        SCOPED_TRACE(pair->printedId);
        const std::string signature = Sign(build, pair->secretFile);
        ASSERT_TRUE(MinisignAccepts(build, signature, pair->publicFile));
        const SignatureVerdict verdict = VerifyBuildSignature(build, signature, keys);
        EXPECT_TRUE(verdict.trusted);
        EXPECT_EQ(verdict.detail, PadId(pair->printedId));
    }
}

TEST_F(MinisignSignatureTest, RefusesTamperedBuildsStrangersAndLegacySignatures) {
    const KeyPair trusted = MakeKeyPair("trusted");
    const KeyPair stranger = MakeKeyPair("stranger");
    const std::string bytes = BuildBytes();
    const std::string build = m_dir / "build";
    WriteFile(build, bytes);
    const std::string signature = Sign(build, trusted.secretFile);
    const std::string strangerSignature = Sign(build, stranger.secretFile);
    // -l makes a legacy signature over the whole file, which the verifier rejects as an
    // unsupported algorithm.
    const std::string legacySignature = Sign(build, trusted.secretFile, "-l");

    std::string flipped = bytes;
    // Only the lowest bit of the middle byte changes.
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x01);
    std::string editedComment = signature;
    const std::size_t comment = editedComment.find("orvenna 1.0.0.9");
    ASSERT_NE(comment, std::string::npos);
    editedComment.replace(comment, 15, "orvenna 9.9.9.9");

    struct Case {
        const char* name;
        std::string content;  // the file checked
        std::string signature;
        const KeyPair* signer;
        bool minisignAccepts;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"one byte flipped", flipped, signature, &trusted, false,
         "signature does not match the build"},
        {"one byte appended", bytes + "x", signature, &trusted, false,
         "signature does not match the build"},
        {"last byte cut", bytes.substr(0, bytes.size() - 1), signature, &trusted, false,
         "signature does not match the build"},
        {"signed by a key not in the list", bytes, strangerSignature, &stranger, true,
         "untrusted key " + PadId(stranger.printedId)},
        {"trusted comment edited", bytes, editedComment, &trusted, false,
         "trusted comment signature does not match"},
        {"legacy whole-file signature", bytes, legacySignature, &trusted, true,
         "unsupported signature algorithm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir / "checked";
        WriteFile(file, c.content);
        // minisign, given the signer's public key, agrees on what is wrong with the file.
        EXPECT_EQ(MinisignAccepts(file, c.signature, c.signer->publicFile), c.minisignAccepts);
        // Only the trusted key is in the list.
        const SignatureVerdict verdict = VerifyBuildSignature(file, c.signature, {trusted.key});
        EXPECT_FALSE(verdict.trusted);
        EXPECT_EQ(verdict.detail, c.detail);
    }

    // A build that cannot be read is refused before any signature check.
    const SignatureVerdict missing =
        VerifyBuildSignature(m_dir / "no-such-build", signature, {trusted.key});
    EXPECT_FALSE(missing.trusted);
    EXPECT_EQ(missing.detail, "cannot read the build file");
}

TEST_F(MinisignSignatureTest, TheBuiltInDemoKeyVerifiesTheDemoSigner) {
    const std::string demo = std::string(ORVENNA_SOURCE_DIR) + "/tools/publisher-site/demo-key/";
    const auto demoKey = ParseUpdateKey(ReadFile(demo + "update-demo.pub"));
    ASSERT_TRUE(demoKey);
    const std::vector<UpdateKey>& builtIn = TrustedUpdateKeys();
    // The demo key counts only when both its id and its key match.
    bool hasDemo = false;
    for (const UpdateKey& key : builtIn) {
        hasDemo = hasDemo || (key.id == demoKey->id && key.key == demoKey->key);
    }
    // A build that trusts other keys cannot verify the demo signer, so the test is skipped.
    if (!hasDemo) {
        GTEST_SKIP() << "this build trusts the publisher's keys (ORVENNA_UPDATE_PUBLIC_KEYS), "
                        "not the demo key";
    }
    const std::string build = m_dir / "build";
    WriteFile(build, BuildBytes());
    const std::string signature = Sign(build, demo + "update-demo.key");
    const SignatureVerdict verdict = VerifyBuildSignature(build, signature, builtIn);
    EXPECT_TRUE(verdict.trusted);
    EXPECT_EQ(verdict.detail, FormatKeyId(demoKey->id));
    // The formatted id is pinned to fixed text as well, so a change to FormatKeyId shows here too.
    EXPECT_EQ(verdict.detail, "B13A2609940FBD19");
}

}  // namespace
