/*
 * Unpacks the built-in zip resource into the user data folder's res folder and records success in
 * the settings' start key, so later starts skip the work. ExtractDefaultFiles does the archive
 * pass and reports whether every entry landed; UnpackDefaultFiles decides whether to run it and
 * writes the marker only on full success.
 */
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
// Marker value kept in [Setting] start once every default file is in place.
constexpr std::int32_t kDefaultsUnpacked = 1001;
constexpr std::string_view kSettingsEntryName = "systemset.ini";

// Extracts every file of the archive into resFolder; true when each is in place.
bool ExtractDefaultFiles(const std::string& resFolder, const std::string& settingsFile) {
    // A missing resource or unreadable archive returns false, so the marker is not written and the
    // next start tries again.
    const auto archive = platform::LoadResourceBytes("ZIP", kDefaultFilesZipId);
    if (!archive) {
        return false;
    }
    ZipHandlePtr zip = OpenZipFromMemory(archive->Data(), archive->Size());
    if (!zip) {
        return false;
    }
    SetZipBaseFolder(zip.get(), resFolder);
    bool complete = true;
    ZipEntryInfo count;
    // Index -1 asks for the entry count, which comes back in count.index.
    if (GetZipEntry(zip.get(), -1, count) != ZipResult::Ok) {
        complete = false;
    }
    for (int i = 0; i < count.index; ++i) {
        ZipEntryInfo entry;
        if (GetZipEntry(zip.get(), i, entry) != ZipResult::Ok) {
            complete = false;
            continue;
        }
        // The user's own settings are never overwritten by the defaults.
        if (entry.name == kSettingsEntryName && platform::PathExists(settingsFile)) {
            continue;
        }
        if (ExtractZipEntry(zip.get(), i, entry.name) != ZipResult::Ok) {
            complete = false;
        }
    }
    CloseZipHandle(std::move(zip));
    return complete;
}

}  // namespace

void UnpackDefaultFiles(const std::string& userDataFolder) {
    const Settings settings(SettingsFileIn(userDataFolder + "/"));
    // A missing key reads as -1, which never equals the marker, so a fresh folder always unpacks.
    if (ReadDecimalInt(settings.ReadSetting("Setting", "start", "-1")) == kDefaultsUnpacked) {
        return;
    }
    const std::string resFolder = userDataFolder + "/res";
    if (!platform::IsDirectory(resFolder)) {
        platform::MakeFolder(resFolder);
    }
    // A file that could not be written (a full disk) is tried again at the next start.
    const bool complete = ExtractDefaultFiles(resFolder, settings.Path());
    const std::string strayArchive = resFolder + "/data.zip";
    // Deleted whether or not extraction completed.
    if (platform::PathExists(strayArchive)) {
        platform::DeleteFile(strayArchive);
    }
    if (complete) {
        settings.WriteSetting("Setting", "start", std::to_string(kDefaultsUnpacked));
    }
}
