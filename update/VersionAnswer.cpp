/*
 * Builds the version-check address, escaping unsafe bytes of the version only, and classifies the
 * server's reply as a download address or as no update by its character count and sign.
 */
#include "update/VersionAnswer.h"

#include <cstdio>

#include "app/DecimalText.h"

namespace {

constexpr std::size_t kMaxNoUpdateChars = 5;

// Characters, not bytes: a UTF-8 continuation byte does not start one.
std::size_t CountCharacters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Example: "é" is the two bytes C3 A9; only C3 counts, giving 1.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool NeedsEscape(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
           c == '`' || c == '{' || c == '|' || c == '}' || c == '#' || c == '%';
}

}  // namespace

std::string FormatVersionCheckUrl(std::string_view base, std::string_view query,
                                  std::string_view version) {
    std::string url = std::string(base) + "/" + std::string(query);
    for (const char c : version) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            char escaped[4];
            // Each escaped byte becomes three characters, so a blank gives "%20".
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        } else {
            url += c;
        }
    }
    return url;
}

std::optional<std::string> JudgeVersionAnswer(std::string_view answer) {
    // Example: "None" has 4 characters and means no update.
    if (CountCharacters(answer) <= kMaxNoUpdateChars || ReadDecimalInt(answer) < 0) {
        return std::nullopt;
    }
    return std::string(answer);
}
