#pragma once

#include <string>
#include <string_view>

// Values of systemset.ini are cut to this many characters when read.
inline constexpr std::size_t kMaxSettingChars = 259;

// The value of key in section of the settings file, at most kMaxSettingChars characters;
// defaultValue when the key, its section or the file is missing. The file is read afresh on
// every call.
std::string ReadSetting(std::string_view section, std::string_view key,
                        std::string_view defaultValue);

// Writes key=value into section of the settings file, creating the file, the section or the
// key as needed; every other line stays as it was. A failed write is lost (false).
bool WriteSetting(std::string_view section, std::string_view key, std::string_view value);
