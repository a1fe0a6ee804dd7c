/*
 * Reads the leading decimal integer of a text and saturates on overflow instead of failing; the
 * 32-bit reader clamps the 64-bit result.
 */
#include "app/DecimalText.h"

#include <algorithm>
#include <limits>

std::int64_t ReadDecimalInt64(std::string_view text) {
    std::size_t pos = 0;
    // White space here is the blank and '\t' through '\r': tab, newline, vertical tab, form feed
    // and carriage return.
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulated as a magnitude, saturated one past the largest value: the rest of the
    // digits cannot bring it back.
    constexpr std::uint64_t kLimit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
        // Example at the edge: a magnitude of 922337203685477580 and digit 7 gives (kLimit - 7) /
        // 10 = 922337203685477580, which is not exceeded, so the result is 9223372036854775807.
        // With digit 9 the bound is 922337203685477579, which is exceeded, so the magnitude
        // becomes kLimit.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    if (negative) {
        // A magnitude of kLimit is exactly the size of the int64 minimum, so
        // "-9223372036854775808" reads exactly, and anything larger also gives the minimum.
        return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(magnitude);
    }
    // A positive kLimit is one past the maximum, so it is cut down to the maximum.
    return static_cast<std::int64_t>(std::min(magnitude, kLimit - 1));
}

std::int32_t ReadDecimalInt(std::string_view text) {
    // Example: "3000000000" reads as 3000000000 and is clamped to 2147483647.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(ReadDecimalInt64(text), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}
