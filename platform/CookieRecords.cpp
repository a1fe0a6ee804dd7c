/*
 * Writes cookies as a headed, length-framed text stream and reads them back. SerializeCookies
 * skips each cookie IsWellFormedCookie rejects and writes every other one as a record.
 * ParseCookies checks the header, then TakeRecord splits each record into nine fields with
 * TakeField, and CookieFromFields turns them into a WebCookie that must pass IsWellFormedCookie
 * again. Reading stops at the first broken or cut record and keeps the cookies before it; complete
 * is set only when the stream was read to its end.
 */
#include "platform/CookieRecords.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace platform {
namespace {

// A stream starts with this line; a record is "c", nine fields, "\n". A field is its length
// in decimal, ':' and that many bytes, so a value may hold any byte the cookie rules allow.
constexpr std::string_view kHeader = "qvcookies 1\n";
constexpr char kRecordStart = 'c';
constexpr char kRecordEnd = '\n';
constexpr std::size_t kFieldCount = 9;
// Far above what engines keep of one cookie (4 KiB for name and value together).
constexpr std::size_t kMaxFieldBytes = 8192;
// A longer length is refused before it is parsed; lengths up to kMaxFieldBytes need only four
// digits.
constexpr std::size_t kMaxLengthDigits = 5;
// 9999-12-31T23:59:59Z.
constexpr std::int64_t kLatestExpiry = 253402300799;

// Only bytes below space and DEL count; bytes from 0x80 up, as in UTF-8 text, pass.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

bool HasControlOr(std::string_view text, std::string_view forbidden) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        return IsControl(c) || forbidden.find(c) != std::string_view::npos;
    });
}

// Letters, digits, '.', '-' and '_', plus ':' and brackets so that an IPv6 literal such as [::1]
// fits; no space or wildcard.
bool IsDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
}

std::string_view Flag(bool on) {
    return on ? "1" : "0";
}

// Lax is also what any value outside the three named ones writes as, since the switch falls
// through to it.
std::string_view SameSiteText(SameSitePolicy policy) {
    switch (policy) {
        case SameSitePolicy::None:
            return "none";
        case SameSitePolicy::Strict:
            return "strict";
        case SameSitePolicy::Lax:
            break;
    }
    return "lax";
}

// "abc" becomes "3:abc"; an empty field becomes "0:".
void AppendField(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

// Reads one field from the front of rest; nothing when it is not a well-framed one.
std::optional<std::string_view> TakeField(std::string_view& rest) {
    // No colon, an empty length, more than five digits or a leading zero on a longer length is
    // refused: "03:abc" fails while "0:" (an empty field) is read.
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxLengthDigits ||
        (colon > 1 && rest[0] == '0')) {
        return std::nullopt;
    }
    std::size_t length = 0;
    // from_chars must use every byte up to the colon, and the length must fit what follows it:
    // "5:abc" is cut and refused. The subtraction cannot wrap, since the colon lies inside rest.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + colon, length);
    if (error != std::errc() || end != rest.data() + colon || length > kMaxFieldBytes ||
        length > rest.size() - colon - 1) {
        return std::nullopt;
    }
    const std::string_view field = rest.substr(colon + 1, length);
    // rest moves past the field only on success; a refused field leaves it untouched.
    rest.remove_prefix(colon + 1 + length);
    return field;
}

std::optional<bool> ReadFlag(std::string_view text) {
    if (text == "0" || text == "1") {
        return text == "1";
    }
    return std::nullopt;
}

// The outer empty means a malformed field; an empty field gives the inner empty, a cookie with no
// expiry.
std::optional<std::optional<std::int64_t>> ReadExpiry(std::string_view text) {
    if (text.empty()) {
        return std::optional<std::int64_t>{};
    }
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // One spelling for each number, as the writer has it.
    if (error != std::errc() || end != text.data() + text.size() || text[0] == '-' ||
        text[0] == '+' || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    return std::optional<std::int64_t>{seconds};
}

std::optional<SameSitePolicy> ReadSameSite(std::string_view text) {
    for (const SameSitePolicy policy :
         {SameSitePolicy::None, SameSitePolicy::Lax, SameSitePolicy::Strict}) {
        if (text == SameSiteText(policy)) {
            return policy;
        }
    }
    return std::nullopt;
}

// The fields come in the order SerializeCookies writes them: name, value, domain, path, hostOnly,
// expires, secure, httpOnly, sameSite.
std::optional<WebCookie> CookieFromFields(const std::array<std::string_view, kFieldCount>& f) {
    const auto hostOnly = ReadFlag(f[4]);
    const auto expires = ReadExpiry(f[5]);
    const auto secure = ReadFlag(f[6]);
    const auto httpOnly = ReadFlag(f[7]);
    const auto sameSite = ReadSameSite(f[8]);
    if (!hostOnly || !expires || !secure || !httpOnly || !sameSite) {
        return std::nullopt;
    }
    WebCookie cookie{.name = std::string(f[0]),
                     .value = std::string(f[1]),
                     .domain = std::string(f[2]),
                     .hostOnly = *hostOnly,
                     .path = std::string(f[3]),
                     .expires = *expires,
                     .secure = *secure,
                     .httpOnly = *httpOnly,
                     .sameSite = *sameSite};
    // The framing lets any byte through, so what was read must meet the same rules as what is
    // written.
    if (!IsWellFormedCookie(cookie)) {
        return std::nullopt;
    }
    return cookie;
}

// Reads one record from the front of rest; nothing when it is broken or cut.
std::optional<WebCookie> TakeRecord(std::string_view& rest) {
    if (rest.empty() || rest.front() != kRecordStart) {
        return std::nullopt;
    }
    // A copy of rest is read, so rest stays at the record's start unless the whole record is
    // accepted.
    std::string_view cursor = rest.substr(1);
    std::array<std::string_view, kFieldCount> fields;
    for (auto& field : fields) {
        const auto taken = TakeField(cursor);
        if (!taken) {
            return std::nullopt;
        }
        field = *taken;
    }
    if (cursor.empty() || cursor.front() != kRecordEnd) {
        return std::nullopt;
    }
    auto cookie = CookieFromFields(fields);
    if (cookie) {
        rest = cursor.substr(1);
    }
    return cookie;
}

}  // namespace

bool IsWellFormedCookie(const WebCookie& cookie) {
    // A cookie without a name is its value alone ("Set-Cookie: token"), as engines keep it.
    const bool nameOk = (!cookie.name.empty() || !cookie.value.empty()) &&
                        cookie.name.size() <= kMaxFieldBytes && !HasControlOr(cookie.name, ";=");
    const bool valueOk = cookie.value.size() <= kMaxFieldBytes && !HasControlOr(cookie.value, ";");
    // ".example.com" is refused for its leading dot, as is an empty domain or one with a space.
    const bool domainOk =
        !cookie.domain.empty() && cookie.domain.size() <= kMaxFieldBytes &&
        cookie.domain.front() != '.' &&
        std::all_of(cookie.domain.begin(), cookie.domain.end(), IsDomainCharacter);
    // The path must start with '/'; "docs" alone is refused.
    const bool pathOk = !cookie.path.empty() && cookie.path.size() <= kMaxFieldBytes &&
                        cookie.path.front() == '/' && !HasControlOr(cookie.path, ";");
    // A set expiry must lie between 0 and kLatestExpiry; an unset one always passes.
    const bool expiryOk =
        !cookie.expires || (*cookie.expires >= 0 && *cookie.expires <= kLatestExpiry);
    return nameOk && valueOk && domainOk && pathOk && expiryOk;
}

// With no cookies, or none well formed, only the header line is written, and it reads back as
// complete with no cookies.
std::string SerializeCookies(std::span<const WebCookie> cookies) {
    std::string out(kHeader);
    for (const WebCookie& cookie : cookies) {
        if (!IsWellFormedCookie(cookie)) {
            continue;
        }
        out += kRecordStart;
        AppendField(out, cookie.name);
        AppendField(out, cookie.value);
        AppendField(out, cookie.domain);
        AppendField(out, cookie.path);
        AppendField(out, Flag(cookie.hostOnly));
        AppendField(out, cookie.expires ? std::to_string(*cookie.expires) : std::string());
        AppendField(out, Flag(cookie.secure));
        AppendField(out, Flag(cookie.httpOnly));
        AppendField(out, SameSiteText(cookie.sameSite));
        out += kRecordEnd;
    }
    return out;
}

ParsedCookies ParseCookies(std::string_view bytes) {
    ParsedCookies parsed;
    // Without the header nothing is read and complete stays false.
    if (!bytes.starts_with(kHeader)) {
        return parsed;
    }
    std::string_view rest = bytes.substr(kHeader.size());
    // A stream that is only the header ends this loop at once and counts as complete with no
    // cookies.
    while (!rest.empty()) {
        auto cookie = TakeRecord(rest);
        if (!cookie) {
            // The cookies read before the broken record are kept; complete stays false.
            return parsed;
        }
        parsed.cookies.push_back(std::move(*cookie));
    }
    parsed.complete = true;
    return parsed;
}

}  // namespace platform
