/*
 * Installs and repairs the launcher for the current user at each start, in a fixed order: the user
 * data folders, the built-in default files (once, behind a settings marker), the program icon
 * (only when its bytes differ), the desktop and menu entries, and finally the installed
 * executable, replaced when it is missing or older. Each helper returns early when a resource,
 * archive or file cannot be had, and the caller still runs the next step. The entries name the
 * installed path, which the later copy fills in.
 */
#include "login/FirstRunSetup.h"

#include "app/DecimalText.h"
#include "app/DesktopEntry.h"
#include "app/FileVersion.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/UserFolders.h"
#include "login/ZipExtract.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/XdgFolders.h"

namespace {

constexpr int kDefaultFilesZipId = 269;
constexpr int kProgramIconId = 273;
// The value stored under Setting/start once the defaults are unpacked; any other value, including
// the "-1" read when the key is missing, makes the unpack run again.
constexpr std::int32_t kDefaultsUnpacked = 1001;
// The largest icon file compared before rewriting it; a bigger file is simply replaced.
constexpr std::size_t kMaxIconBytes = 16 * 1024 * 1024;

void MakeFolderWhenMissing(const std::string& path) {
    if (!platform::IsDirectory(path)) {
        platform::MakeFolder(path);
    }
}

void MakeUserDataFolder() {
    const std::string appData = platform::GetAppDataFolder();
    // A new account may not have its data folder yet; XDG wants it private.
    platform::MakeFolderWithParents(appData, 0700);
    // The data folder now exists, so each call below only has to add one level: the brand folder,
    // then the game folder inside it.
    const std::string brand = appData + "/" + LoadStringResource(ids::kBrandFolder);
    MakeFolderWhenMissing(brand);
    MakeFolderWhenMissing(brand + "/" + LoadStringResource(ids::kGameCode));
}

void ExtractDefaultFiles(const std::string& resFolder) {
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
    // Entry -1 is read as the archive's summary: its index field serves as the number of entries
    // to walk.
    if (GetZipEntry(zip.get(), -1, count) != ZipResult::Ok) {
        // The handle is closed on every exit path once the archive has opened.
        CloseZipHandle(std::move(zip));
        return;
    }
    for (int i = 0; i < count.index; ++i) {
        ZipEntryInfo entry;
        // An entry that cannot be read is skipped, and the remaining entries are still extracted.
        if (GetZipEntry(zip.get(), i, entry) != ZipResult::Ok) {
            continue;
        }
        // The user's own settings are never overwritten by the defaults.
        if (entry.name == "systemset.ini" && platform::PathExists(resFolder + "/systemset.ini")) {
            continue;
        }
        // The entry's name is resolved against the base folder set above, which places it under
        // res.
        ExtractZipEntry(zip.get(), i, entry.name);
    }
    CloseZipHandle(std::move(zip));
}

// The program's icon, which the play entries show.
void WriteProgramIcon(const std::string& resFolder) {
    const auto icon = platform::LoadResourceBytes("ICON", kProgramIconId);
    if (!icon) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(icon->Data()), icon->Size());
    const std::string path = resFolder + "/orvenna.png";
    // The read is capped at kMaxIconBytes; a larger, missing or unreadable file is not Ok, so it
    // falls through to a rewrite.
    const auto current = platform::ReadFileLimited(path, kMaxIconBytes);
    if (current.status == platform::ReadLimitedStatus::Ok && current.bytes == bytes) {
        return;
    }
    platform::ReplaceFileContents(path, bytes, 0644);
}

void WriteEntries(const std::string& installed) {
    const std::string desktop = platform::GetDesktopFolder();
    const std::string desktopName = GetDesktopShortcutName();
    // An entry the user already has, edited or not, stays as it is; a desktop folder the
    // user does not have is not made for us.
    if (platform::IsDirectory(desktop) && !platform::PathExists(desktop + "/" + desktopName)) {
        CreateShortcut(installed, "1", desktop, desktopName, false);
    }

    MakeFolderWhenMissing(platform::GetApplicationsFolder());
    MakeFolderWhenMissing(GetMenuPublisherFolder());
    const std::string gameMenu = GetMenuGameFolder();
    MakeFolderWhenMissing(gameMenu);
    // Unlike the desktop entry, both menu entries are rewritten on every run.
    CreateShortcut(installed, "1", gameMenu, GetPlayShortcutName(), false);
    CreateShortcut(installed, "-u", gameMenu, GetUninstallShortcutName(), true);
}

void UpdateInstalledCopy(const std::string& runningProgram, const std::string& installed) {
    if (platform::IsSameFile(runningProgram, installed)) {
        return;  // started from the installed copy: there is nothing to copy
    }
    if (ShouldReplaceInstalledCopy(GetFileVersionText(installed),
                                   GetFileVersionText(runningProgram))) {
        platform::CopyFileReplacing(runningProgram, installed);
    }
}

}  // namespace

std::int32_t VersionNumberOf(std::string_view versionText) {
    std::string digits;
    for (char c : versionText) {
        if (c != '.') {
            digits += c;
        }
    }
    return ReadDecimalInt(digits);
}

bool ShouldReplaceInstalledCopy(std::string_view installedVersion,
                                std::string_view runningVersion) {
    const std::int32_t installed = VersionNumberOf(installedVersion);
    return installed == 0 || installed < VersionNumberOf(runningVersion);
}

void UnpackDefaultFiles(const std::string& userDataFolder) {
    if (ReadDecimalInt(ReadSetting("Setting", "start", "-1")) == kDefaultsUnpacked) {
        return;
    }
    const std::string resFolder = userDataFolder + "/res";
    MakeFolderWhenMissing(resFolder);
    ExtractDefaultFiles(resFolder);
    // The stray archive is removed whether or not extraction succeeded.
    const std::string strayArchive = resFolder + "/data.zip";
    if (platform::PathExists(strayArchive)) {
        platform::DeleteFile(strayArchive);
    }
    // The marker is written even when the archive could not be opened, so later starts do not try
    // again.
    WriteSetting("Setting", "start", std::to_string(kDefaultsUnpacked));
}

void RunFirstRunSetupFor(const std::string& runningProgram) {
    MakeUserDataFolder();
    std::string userDataFolder = GetUserDataFolder();
    userDataFolder.pop_back();  // its trailing "/"
    UnpackDefaultFiles(userDataFolder);
    WriteProgramIcon(GetResourceFolder());

    // GetUserDataFolder ends in "/", so the running file's name is joined to it directly.
    const std::string installed = GetUserDataFolder() + platform::FileNameOf(runningProgram);
    WriteEntries(installed);
    UpdateInstalledCopy(runningProgram, installed);
}

void RunFirstRunSetup() {
    RunFirstRunSetupFor(platform::GetRunningExecutablePath());
}
