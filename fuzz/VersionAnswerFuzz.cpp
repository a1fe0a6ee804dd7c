// The version check: the request address the program sends, and the judgement of the answer.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/DecimalText.h"
#include "update/VersionAnswer.h"

namespace {

bool CarriedAsIs(unsigned char c) {
    return c > 0x20 && c < 0x7f;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::AsText(data, size);

    // The whole input as the server's answer.
    const auto address = JudgeVersionAnswer(input);
    if (address) {
        FUZZ_CHECK(*address == input, fuzz::Shown(*address));
        FUZZ_CHECK(ReadDecimalInt(input) >= 0, fuzz::Shown(input));
    }
    if (g_utf8_validate_len(input.data(), input.size(), nullptr) &&
        g_utf8_strlen(input.data(), static_cast<gssize>(input.size())) <= 5) {
        FUZZ_CHECK(!address, fuzz::Shown(input));
    }

    // The input split into base, query and version for the request.
    const auto parts = fuzz::SplitAtNul(input, 3);
    const std::string url = FormatVersionCheckUrl(parts[0], parts[1], parts[2]);
    const std::string prefix = std::string(parts[0]) + "/" + std::string(parts[1]);
    FUZZ_CHECK(url.starts_with(prefix), fuzz::Shown(url));
    const std::string_view escaped = std::string_view(url).substr(prefix.size());
    std::string decoded;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const auto c = static_cast<unsigned char>(escaped[i]);
        FUZZ_CHECK(CarriedAsIs(c), fuzz::Shown(url));
        if (c == '%') {
            FUZZ_CHECK(i + 2 < escaped.size(), fuzz::Shown(url));
            const int high = HexValue(escaped[i + 1]);
            const int low = HexValue(escaped[i + 2]);
            FUZZ_CHECK(high >= 0 && low >= 0, fuzz::Shown(url));
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += static_cast<char>(c);
        }
    }
    // The server reads the version the program has.
    FUZZ_CHECK(decoded == parts[2], fuzz::Shown(url));
    // With a base and a query of plain characters, the whole address has no blank and no
    // control byte.
    bool plain = true;
    for (const char c : prefix) {
        plain = plain && CarriedAsIs(static_cast<unsigned char>(c));
    }
    if (plain) {
        for (const char c : url) {
            FUZZ_CHECK(CarriedAsIs(static_cast<unsigned char>(c)), fuzz::Shown(url));
        }
    }
    return 0;
}
