// The cookie records the game host reads from the launcher's pipe: whatever the bytes, every
// cookie read may be given to an engine, no more cookies come than records could hold, and a
// stream read whole is exactly what the writer writes for its cookies.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/CookieRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    const platform::ParsedCookies parsed = platform::ParseCookies(bytes);

    for (const platform::WebCookie& cookie : parsed.cookies) {
        FUZZ_CHECK(platform::IsWellFormedCookie(cookie), cookie.name);
    }
    // The shortest record (no name, one-byte value, domain and path, flags, session, "lax")
    // is 29 bytes.
    FUZZ_CHECK(parsed.cookies.size() <= size / 29, std::to_string(parsed.cookies.size()));
    const std::string again = platform::SerializeCookies(parsed.cookies);
    if (parsed.complete) {
        FUZZ_CHECK(again == bytes, fuzz::Shown(again));
    } else {
        // What was read is a whole stream of its own, read back the same.
        const platform::ParsedCookies reread = platform::ParseCookies(again);
        FUZZ_CHECK(reread.complete && reread.cookies == parsed.cookies, fuzz::Shown(again));
    }
    return 0;
}
