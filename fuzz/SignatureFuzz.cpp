// Signature files and public keys from outside: nothing the fuzzer makes may pass as a trusted
// signature of a file that nobody signed, whatever key it also offers.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/PieceIo.h"
#include "update/UpdateSignature.h"

namespace {

// A build nobody signed (the seed signatures are of another file), written once per process.
const std::string& UnsignedBuild() {
    // Never destroyed: the exit handler still needs it.
    static const std::string& path = *new std::string([] {
        std::string p = fuzz::ProcessTempPath("signature-fuzz");
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        constexpr std::string_view kContent = "an orvenna build that nobody signed\n";
        FUZZ_CHECK(fd >= 0 && platform::WriteAll(fd, kContent), p);
        ::close(fd);
        std::atexit([] { ::unlink(UnsignedBuild().c_str()); });
        return p;
    }());
    return path;
}

bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);

    std::vector<UpdateKey> keys = TrustedUpdateKeys();
    if (const auto key = ParseUpdateKey(text)) {
        const std::string id = FormatKeyId(key->id);
        FUZZ_CHECK(id.size() == 16, id);
        for (const char c : id) {
            FUZZ_CHECK(IsUpperHex(c), id);
        }
        keys.push_back(*key);
    }
    // The input as a signature, and its second half when it is a key followed by a signature.
    const SignatureVerdict verdict = VerifyBuildSignature(UnsignedBuild(), text, keys);
    FUZZ_CHECK(!verdict.trusted, verdict.detail);
    FUZZ_CHECK(!verdict.detail.empty(), fuzz::Shown(text));
    const auto parts = fuzz::SplitAtNul(text, 2);
    if (const auto key = ParseUpdateKey(parts[0])) {
        std::vector<UpdateKey> withOffered = TrustedUpdateKeys();
        withOffered.push_back(*key);
        const SignatureVerdict second =
            VerifyBuildSignature(UnsignedBuild(), parts[1], withOffered);
        FUZZ_CHECK(!second.trusted, second.detail);
    }
    return 0;
}
