#include "setup/DefaultFiles.h"

#include <cstdint>

#include "app/AppPaths.h"
#include "app/DecimalText.h"
#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "setup/ZipExtract.h"

namespace {

constexpr int kDefaultFilesZipId = 269;
constexpr std::int32_t kDefaultsUnpacked = 1001;
constexpr std::string_view kSettingsEntryName = "systemset.ini";

void ExtractDefaultFiles(const std::string& resFolder, const std::string& settingsFile) {
    const auto archive = platform::LoadResourceBytes("ZIP", kDefaultFilesZipId);
    if (!archive) {
        return;
    }
    ZipHandlePtr zip = OpenZipFromMemory(archive->Data(), archive->Size());
    if (!zip) {
        return;
    }
    SetZipBaseFolder(zip.get(), resFolder);
    ZipEntryInfo count;
    if (GetZipEntry(zip.get(), -1, count) == ZipResult::Ok) {
        for (int i = 0; i < count.index; ++i) {
            ZipEntryInfo entry;
            if (GetZipEntry(zip.get(), i, entry) != ZipResult::Ok) {
                continue;
            }
            // The user's own settings are never overwritten by the defaults.
            if (entry.name == kSettingsEntryName && platform::PathExists(settingsFile)) {
                continue;
            }
            ExtractZipEntry(zip.get(), i, entry.name);
        }
    }
    CloseZipHandle(std::move(zip));
}

}  // namespace

void UnpackDefaultFiles(const std::string& userDataFolder) {
    const Settings settings(SettingsFileIn(userDataFolder + "/"));
    if (ReadDecimalInt(settings.ReadSetting("Setting", "start", "-1")) == kDefaultsUnpacked) {
        return;
    }
    const std::string resFolder = userDataFolder + "/res";
    if (!platform::IsDirectory(resFolder)) {
        platform::MakeFolder(resFolder);
    }
    ExtractDefaultFiles(resFolder, settings.Path());
    const std::string strayArchive = resFolder + "/data.zip";
    if (platform::PathExists(strayArchive)) {
        platform::DeleteFile(strayArchive);
    }
    settings.WriteSetting("Setting", "start", std::to_string(kDefaultsUnpacked));
}
