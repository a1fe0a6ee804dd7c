/*
 * Decodes UTF-8 one character at a time with DecodeAt, which never fails and consumes at least one
 * byte. On it are built a character-counted prefix, a UTF-16LE conversion and a repair that swaps
 * each bad byte for U+FFFD; AsciiLower is a separate byte-wise helper.
 */
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct DecodedChar {
    char32_t code;
    std::size_t length;  // bytes taken from the input, at least 1
};

// Decodes the character at text[pos]; invalid or overlong sequences, surrogates and
// truncated sequences yield U+FFFD for one byte.
DecodedChar DecodeAt(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the sequence length; a lone continuation byte (0x80 to 0xBF)
    // or a lead from 0xF8 up falls to the else branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (pos + length > text.size()) {
        return {kReplacement, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return {kReplacement, 1};
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms such as C0 80 decode below their length's minimum and are rejected; the next
    // call resumes at the following byte.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {kReplacement, 1};
    }
    return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Low byte first, so the output is little-endian.
void AppendUnit(std::string& out, std::uint16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string Utf8Prefix(std::string_view text, std::size_t maxChars) {
    std::size_t pos = 0;
    // Bad bytes count as one character each and are kept as they are, not replaced.
    for (std::size_t count = 0; count < maxChars && pos < text.size(); ++count) {
        pos += DecodeAt(text, pos).length;
    }
    return std::string(text.substr(0, pos));
}

std::string Utf8ToUtf16Le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = DecodeAt(text, pos);
        pos += c.length;
        // Characters above U+FFFF become a surrogate pair: U+1F600 leaves v = 0xF600, giving units
        // D83D and DE00.
        if (c.code >= 0x10000) {
            const char32_t v = c.code - 0x10000;
            AppendUnit(out, static_cast<std::uint16_t>(0xD800 | (v >> 10)));
            AppendUnit(out, static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
        } else {
            AppendUnit(out, static_cast<std::uint16_t>(c.code));
        }
    }
    return out;
}

std::string MakeValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = DecodeAt(text, pos);
        // A U+FFFD present in the input decodes with length 3 and is copied; only a one-byte
        // replacement marks an error.
        if (c.code == kReplacement && c.length == 1) {
            AppendUtf8(out, kReplacement);
        } else {
            out.append(text.substr(pos, c.length));
        }
        pos += c.length;
    }
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

}  // namespace platform
