#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The profile (INI) text format: "[section]" lines followed by "key=value" lines. Section
// and key names compare without regard to ASCII case; blanks and tabs around names and
// values are ignored; a value wrapped in matching single or double quotes loses them; lines
// starting with ";" are comments; the first matching section and key win. Lines may end in
// CR LF or LF.

// The value of key in section, or nothing when the section or the key is missing.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// text with key set to value in section. An existing key line is rewritten in place; a
// missing key is added after the last line of its section; a missing section is added at
// the end. Every other line stays byte for byte; new lines end in LF when the text's lines
// end in LF only, else in CR LF.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// Whether name can stand as a section or key name without changing the file's structure.
bool IsValidProfileName(std::string_view name);
// Whether value can be written without breaking the line it stands on.
bool IsValidProfileValue(std::string_view value);

}  // namespace platform
