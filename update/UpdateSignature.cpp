/*
 * Reads minisign public keys and .minisig files and checks a build against them.
 * VerifyBuildSignature starts libsodium once, parses the four signature lines, accepts only the
 * prehashed "ED" form, keeps the trusted keys whose id matches, hashes the file in chunks with
 * BLAKE2b-512, then checks the Ed25519 signature of that digest and the global signature over the
 * signature bytes followed by the trusted comment. Every refusal leaves a short reason in the
 * verdict's detail.
 */
#include "update/UpdateSignature.h"

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "platform/FileSystem.h"

namespace {

// minisign's algorithm tags: "Ed" for a public key and for a signature over the whole file,
// "ED" for a signature over the file's BLAKE2b-512 digest.
constexpr unsigned char kKeyAlgorithm[2] = {'E', 'd'};
constexpr unsigned char kPrehashedAlgorithm[2] = {'E', 'D'};

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The static runs sodium_init once per process and keeps the outcome, so a failed start is not
// retried; return values 0 and 1 both count as ready.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only space, tab, CR and LF are stripped; the result views the same characters as the input.
std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Decodes padded standard base64 that must come to exactly out.size() bytes.
template <std::size_t N>
bool DecodeExact(std::string_view text, std::array<unsigned char, N>& out) {
    if (text.empty()) {
        return false;
    }
    std::size_t length = 0;
    const char* end = nullptr;
    const int result = sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr,
                                         &length, &end, sodium_base64_VARIANT_ORIGINAL);
    // Trailing characters that are not base64, or a text decoding to fewer bytes than N, both
    // fail; a text decoding to more bytes fails inside the decoder.
    return result == 0 && length == N && end == text.data() + text.size();
}

// The lines of text, each without its LF or CRLF end; no final empty line for a text that
// ends with a line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // For "a\r\nb\n" the lines are "a" and "b".
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// trustedComment points into the signature text, so a parsed signature must not outlive that text.
struct ParsedSignature {
    std::array<unsigned char, 2> algorithm{};
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> signature{};
    std::string_view trustedComment;
    std::array<unsigned char, 64> globalSignature{};
};

// Reads the four lines of a .minisig file. On failure, problem says what is wrong.
std::optional<ParsedSignature> ParseSignature(std::string_view text, std::string& problem) {
    if (text.size() > kMaxSignatureFileBytes) {
        problem = "signature file too large";
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    const auto malformed = [&problem](const char* what) {
        problem = std::string("malformed signature (") + what + ")";
        return std::nullopt;
    };
    if (lines.size() < 4) {
        return malformed("missing lines");
    }
    // Lines after the fourth may exist only if blank, which accepts a trailing empty line.
    if (std::any_of(lines.begin() + 4, lines.end(),
                    [](std::string_view line) { return !TrimBlanks(line).empty(); })) {
        return malformed("text after the comment signature");
    }
    if (!lines[0].starts_with(kUntrustedPrefix)) {
        return malformed("no untrusted comment line");
    }
    // 74 bytes: 2 of algorithm, 8 of key id, 64 of signature, copied out below at offsets 0, 2 and
    // 10.
    std::array<unsigned char, 74> packed{};
    if (!DecodeExact(lines[1], packed)) {
        return malformed("bad signature line");
    }
    if (!lines[2].starts_with(kTrustedPrefix)) {
        return malformed("no trusted comment line");
    }
    ParsedSignature parsed;
    if (!DecodeExact(lines[3], parsed.globalSignature)) {
        return malformed("bad comment signature line");
    }
    std::copy_n(packed.begin(), 2, parsed.algorithm.begin());
    std::copy_n(packed.begin() + 2, 8, parsed.keyId.begin());
    std::copy_n(packed.begin() + 10, 64, parsed.signature.begin());
    // The comment keeps any trailing blanks; they are part of the signed bytes.
    parsed.trustedComment = lines[2].substr(kTrustedPrefix.size());
    return parsed;
}

// The BLAKE2b-512 digest of the file, read in pieces. Nothing when it cannot be read.
std::optional<std::array<unsigned char, 64>> FileBlake2b(const std::string& path) {
    // A missing path or a folder gives nothing before any hashing starts.
    if (!platform::IsRegularFile(path)) {
        return std::nullopt;
    }
    crypto_generichash_state state;
    std::array<unsigned char, 64> digest{};
    // Unkeyed, with 64-byte output.
    if (crypto_generichash_init(&state, nullptr, 0, digest.size()) != 0) {
        return std::nullopt;
    }
    const bool read =
        platform::ReadFileInChunks(path, [&state](const char* data, std::size_t size) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(data), size);
        });
    // A read that fails partway discards the partial hash.
    if (!read || crypto_generichash_final(&state, digest.data(), digest.size()) != 0) {
        return std::nullopt;
    }
    return digest;
}

bool VerifyBytes(const std::array<unsigned char, 64>& signature, const unsigned char* message,
                 std::size_t size, const UpdateKey& key) {
    return crypto_sign_verify_detached(signature.data(), message, size, key.key.data()) == 0;
}

}  // namespace

std::optional<UpdateKey> ParseUpdateKey(std::string_view text) {
    if (!SodiumReady()) {
        return std::nullopt;
    }
    // Blank edges of the whole text are trimmed first, so a trailing line end leaves no empty
    // line; a comment line is dropped only when exactly two lines remain.
    std::vector<std::string_view> lines = SplitLines(TrimBlanks(text));
    if (lines.size() == 2 && TrimBlanks(lines[0]).starts_with(kUntrustedPrefix)) {
        lines.erase(lines.begin());
    }
    if (lines.size() != 1) {
        return std::nullopt;
    }
    // 42 bytes: 2 of algorithm, which must be "Ed", 8 of key id, 32 of public key.
    std::array<unsigned char, 42> packed{};
    if (!DecodeExact(TrimBlanks(lines[0]), packed) ||
        !std::equal(packed.begin(), packed.begin() + 2, kKeyAlgorithm)) {
        return std::nullopt;
    }
    UpdateKey key;
    std::copy_n(packed.begin() + 2, 8, key.id.begin());
    std::copy_n(packed.begin() + 10, 32, key.key.begin());
    return key;
}

std::string FormatKeyId(const std::array<unsigned char, 8>& id) {
    std::string text;
    // Walks the bytes from last to first: an id 01 02 03 04 05 06 07 08 prints as
    // "0807060504030201".
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(*byte));
        text += digits;
    }
    return text;
}

SignatureVerdict VerifyBuildSignature(const std::string& buildPath, std::string_view signatureText,
                                      const std::vector<UpdateKey>& keys) {
    SignatureVerdict verdict;
    if (!SodiumReady()) {
        verdict.detail = "signature library failed to start";
        return verdict;
    }
    // ParseSignature writes its problem straight into verdict.detail.
    const std::optional<ParsedSignature> parsed = ParseSignature(signatureText, verdict.detail);
    if (!parsed) {
        return verdict;
    }
    // The legacy "Ed" form signs the whole file, which would have to be held in memory.
    if (!std::equal(parsed->algorithm.begin(), parsed->algorithm.end(), kPrehashedAlgorithm)) {
        verdict.detail = "unsupported signature algorithm";
        return verdict;
    }
    // More than one trusted key may share an id; each is tried.
    std::vector<const UpdateKey*> candidates;
    for (const UpdateKey& key : keys) {
        if (key.id == parsed->keyId) {
            candidates.push_back(&key);
        }
    }
    if (candidates.empty()) {
        verdict.detail = "untrusted key " + FormatKeyId(parsed->keyId);
        return verdict;
    }
    // The file is read only once a trusted key matches the id, so an unknown key costs no read.
    const auto digest = FileBlake2b(buildPath);
    if (!digest) {
        verdict.detail = "cannot read the build file";
        return verdict;
    }
    // The trusted comment is signed together with the file's signature.
    std::vector<unsigned char> signedComment(parsed->signature.begin(), parsed->signature.end());
    signedComment.insert(signedComment.end(), parsed->trustedComment.begin(),
                         parsed->trustedComment.end());

    // The default reason; a key that matches the file but not the comment replaces it, and later
    // keys that fail the file check leave that reason in place.
    verdict.detail = "signature does not match the build";
    for (const UpdateKey* key : candidates) {
        if (!VerifyBytes(parsed->signature, digest->data(), digest->size(), *key)) {
            continue;
        }
        if (!VerifyBytes(parsed->globalSignature, signedComment.data(), signedComment.size(),
                         *key)) {
            verdict.detail = "trusted comment signature does not match";
            continue;
        }
        verdict.trusted = true;
        // On success the detail is the signing key's id, in FormatKeyId's form.
        verdict.detail = FormatKeyId(key->id);
        return verdict;
    }
    return verdict;
}
