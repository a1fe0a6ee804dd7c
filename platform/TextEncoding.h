#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Texts are UTF-8 inside the program. A byte that does not start a valid UTF-8 sequence
// counts as one character of its own, so damaged input never throws and never loops.

// The first maxChars characters of text, never splitting a character.
std::string Utf8Prefix(std::string_view text, std::size_t maxChars);

// text as UTF-16 little-endian code units, two bytes each, no byte-order mark and no
// terminator; an invalid byte becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text);

// text with every invalid byte replaced by U+FFFD.
std::string MakeValidUtf8(std::string_view text);

// text with the ASCII letters A-Z in lower case; every other byte as it is.
std::string AsciiLower(std::string_view text);

}  // namespace platform
