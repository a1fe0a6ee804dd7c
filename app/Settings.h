#pragma once

#include <string>
#include <string_view>

// Values of systemset.ini are cut to this many characters when read.
inline constexpr std::size_t kMaxSettingChars = 259;

// The settings file (systemset.ini) at one path. The file is read afresh on every call and
// never cached: another process may have changed it.
class Settings {
public:
    explicit Settings(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    // The value of key in section, at most kMaxSettingChars characters; defaultValue when the
    // key, its section or the file is missing.
    std::string ReadSetting(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const;

    // Writes key=value into section, creating the file, the section or the key as needed;
    // every other line stays as it was. A failed write is lost (false).
    bool WriteSetting(std::string_view section, std::string_view key, std::string_view value) const;

private:
    std::string m_path;
};
