#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Signatures of downloaded builds, in the format of the minisign tool (Ed25519 over the
// BLAKE2b-512 digest of the file, with a signed trusted comment), checked against the public
// keys the program was built with. The publisher may sign with any key of the list, so keys
// can be rotated.

// A signature file is four short lines; a text far larger than this is none.
inline constexpr std::size_t kMaxSignatureFileBytes = 64 * 1024;

// A public key: minisign's 8-byte key id and the 32-byte Ed25519 key.
struct UpdateKey {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, 32> key{};
};

// The key in text as minisign writes a public key: its base64 line, alone or after the
// "untrusted comment:" line. Nothing when the text holds no well-formed key.
std::optional<UpdateKey> ParseUpdateKey(std::string_view text);

// The keys this build trusts (set when it is configured).
const std::vector<UpdateKey>& TrustedUpdateKeys();

// A key id as minisign prints it: 16 upper-case hexadecimal digits of the id bytes read as a
// little-endian number (so the last byte comes first). Unlike minisign, which leaves out
// leading zeros, this always gives all 16 digits.
std::string FormatKeyId(const std::array<unsigned char, 8>& id);

struct SignatureVerdict {
    bool trusted = false;
    // When trusted: the id of the key that signed. Otherwise why not, as a short phrase for
    // the update log (e.g. "malformed signature", "untrusted key 0123456789ABCDEF").
    std::string detail;
};

// Whether signatureText (the whole .minisig file) is a valid signature of the file at
// buildPath by one of keys. The file is read in pieces; memory stays flat whatever its size.
SignatureVerdict VerifyBuildSignature(const std::string& buildPath, std::string_view signatureText,
                                      const std::vector<UpdateKey>& keys);
