#include "app/Settings.h"

#include "app/UserFolders.h"
#include "platform/ProfileFile.h"
#include "platform/TextEncoding.h"

std::string ReadSetting(std::string_view section, std::string_view key,
                        std::string_view defaultValue) {
    return platform::Utf8Prefix(
        platform::ReadProfileString(GetSettingsFilePath(), section, key, defaultValue),
        kMaxSettingChars);
}

bool WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    return platform::WriteProfileString(GetSettingsFilePath(), section, key, value);
}
