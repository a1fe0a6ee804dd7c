/*
 * Settings reads and writes one INI file through the platform profile helpers and keeps nothing
 * between calls.
 */
#include "app/Settings.h"

#include "platform/ProfileFile.h"
#include "platform/TextEncoding.h"

std::string Settings::ReadSetting(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
    // The cut is made on whatever ReadProfileString returns, so it applies to defaultValue as
    // well.
    return platform::Utf8Prefix(platform::ReadProfileString(m_path, section, key, defaultValue),
                                kMaxSettingChars);
}

bool Settings::WriteSetting(std::string_view section, std::string_view key,
                            std::string_view value) const {
    return platform::WriteProfileString(m_path, section, key, value);
}
