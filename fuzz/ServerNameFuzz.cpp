// The server name from a game address: valid UTF-8 whatever the address holds, no NUL, and
// cut at the first "/".
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "launcher/ServerName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = fuzz::AsText(data, size);
    const std::string name = ServerNameFromGameUrl(url);

    // g_utf8_validate_len refuses NUL bytes too, which the name cannot hold: the decoded text
    // ends at the first one.
    FUZZ_CHECK(g_utf8_validate_len(name.data(), name.size(), nullptr), fuzz::Shown(name));
    FUZZ_CHECK(name.find('/') == std::string::npos, fuzz::Shown(name));
    if (url.find("svname") == std::string_view::npos && url.find('%') == std::string_view::npos) {
        FUZZ_CHECK(name.empty(), fuzz::Shown(url));
    }
    // Decoding never makes text longer; only U+FFFD (3 bytes) may replace a single byte.
    FUZZ_CHECK(name.size() <= 3 * url.size(), fuzz::Shown(name));
    return 0;
}
