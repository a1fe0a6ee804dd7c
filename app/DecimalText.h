#pragma once

#include <cstdint>
#include <string_view>

// Reads text as a base-10 signed integer the way the program's numeric texts are read:
// leading white space skipped, an optional sign, digits up to the first non-digit; no
// digits give 0. Values beyond the 32-bit range are clamped to it.
std::int32_t ReadDecimalInt(std::string_view text);

// The same reading for sizes that may pass 2 GiB; clamped to the 64-bit range.
std::int64_t ReadDecimalInt64(std::string_view text);
