#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Cookies as plain values, and the byte records that carry them from one process of the
// program to another. The records hold secrets (a cookie's value is a sign-in): they travel
// only over channels of the player's own processes and are never logged.

namespace platform {

enum class SameSitePolicy { None, Lax, Strict };

// One cookie with everything a web engine keeps of it.
struct WebCookie {
    std::string name;
    std::string value;
    // Without a leading dot. hostOnly: sent to exactly this host; otherwise to it and every
    // host below it (the cookie was set with a Domain attribute).
    std::string domain;
    bool hostOnly = true;
    std::string path = "/";
    // Seconds since the epoch; nothing for a session cookie, which lasts as long as the
    // engine that holds it.
    std::optional<std::int64_t> expires;
    bool secure = false;
    bool httpOnly = false;
    SameSitePolicy sameSite = SameSitePolicy::Lax;

    bool operator==(const WebCookie&) const = default;
};

// Whether an engine may be given the cookie as it is: a name without ';', '=' or control
// characters (empty only when the value is not), a value without ';' or control characters, a
// domain made of host-name characters (or an address) without a leading dot, a path that
// starts with '/', an expiry in the years 1970 to 9999.
bool IsWellFormedCookie(const WebCookie& cookie);

// The cookies as records, in their order; ill-formed ones are left out.
std::string SerializeCookies(std::span<const WebCookie> cookies);

struct ParsedCookies {
    std::vector<WebCookie> cookies;
    // False when the bytes were not whole records of this format to their end: what came
    // before the first broken or cut record is in cookies, nothing after it.
    bool complete = false;
};

// Reads what SerializeCookies wrote. Bytes from anywhere: a broken, cut or foreign record
// gives no cookie, and nothing after it is trusted.
ParsedCookies ParseCookies(std::string_view bytes);

}  // namespace platform
