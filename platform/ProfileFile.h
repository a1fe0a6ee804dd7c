#pragma once

#include <string>
#include <string_view>

namespace platform {

// Profile files larger than this are not read (they read as missing) and not rewritten.
inline constexpr std::size_t kMaxProfileFileBytes = 4 * 1024 * 1024;

// The value of key in section of the profile file at path; defaultValue when the file,
// the section or the key is missing, or when the file is not a regular file or is huge.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// Sets key in section of the profile file at path, creating the file, the section or the
// key as needed and keeping every other line as it was. The file is replaced atomically.
// False when the names or the value would break the format, or the file cannot be read
// whole or written.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace platform
