/*
 * Checks both decimal readers against tables of texts and expected values. Each skips leading
 * blanks, takes an optional sign and reads digits up to the first non-digit. Each clamps at the
 * bounds of its type, and a text with no digit after the optional sign reads as 0.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/DecimalText.h"

namespace {

TEST(DecimalTextTest, ReadsLikeTheProgramsNumericTexts) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"-1", -1},
        {"1001", 1001},
        {"  \t42abc", 42},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"http://x", 0},
        {"1.0.0.9", 1},
        {"10010", 10010},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        // Past 2147483647 the value clamps instead of wrapping, so "2147483648" stays at the
        // largest int32.
        EXPECT_EQ(ReadDecimalInt(c.text), c.value) << c.text;
    }
}

TEST(DecimalTextTest, SizesPastTwoGibibytesKeepTheirValue) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"2147483648", 2147483648LL},
        {" 4294967296\r\n", 4294967296LL},
        {"-12345678", -12345678},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"99999999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999999", INT64_MIN},
        {"x1", 0},
    };
    // The 64-bit reader clamps the same way, at INT64_MAX and INT64_MIN.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDecimalInt64(c.text), c.value) << c.text;
    }
}

}  // namespace
