#include "launcher/ServerName.h"

#include "platform/TextEncoding.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A "%" without two hexadecimal digits after it is kept as it is. The result is cut at the
// first NUL byte, as the address is read as a terminated string.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (text[pos] == '%' && pos + 2 < text.size()) {
            const int high = HexValue(text[pos + 1]);
            const int low = HexValue(text[pos + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                pos += 3;
                continue;
            }
        }
        out += text[pos];
        ++pos;
    }
    return out.substr(0, out.find('\0'));
}

// Length in bytes of the character that starts with lead, in text already made valid UTF-8.
std::size_t CharLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

std::string ServerNameFromGameUrl(std::string_view gameUrl) {
    const std::string decoded = platform::MakeValidUtf8(PercentDecode(gameUrl));
    constexpr std::string_view kKey = "svname";
    const std::size_t at = decoded.find(kKey);
    if (at == std::string::npos) {
        return {};
    }
    std::size_t start = at + kKey.size();
    if (start < decoded.size()) {
        start += CharLength(static_cast<unsigned char>(decoded[start]));
    }
    if (start >= decoded.size()) {
        return {};
    }
    const std::string rest = decoded.substr(start);
    return rest.substr(0, rest.find('/'));
}
