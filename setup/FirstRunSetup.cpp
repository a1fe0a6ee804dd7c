#include "setup/FirstRunSetup.h"

#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "res/Artwork.h"
#include "setup/DefaultFiles.h"
#include "setup/DesktopEntry.h"
#include "update/VersionCompare.h"

namespace {

// The largest icon file compared before rewriting it; a bigger file is simply replaced.
constexpr std::size_t kMaxIconBytes = 16 * 1024 * 1024;

void MakeFolderWhenMissing(const std::string& path) {
    if (!platform::IsDirectory(path)) {
        platform::MakeFolder(path);
    }
}

std::string WithoutTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// The program's icon, which the play entries show.
void WriteProgramIcon(const std::string& resFolder) {
    const auto icon = platform::LoadResourceBytes(art::kAppIcon.type, art::kAppIcon.id);
    if (!icon) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(icon->Data()), icon->Size());
    const std::string path = resFolder + "/orvenna.png";
    const auto current = platform::ReadFileLimited(path, kMaxIconBytes);
    if (current.status == platform::ReadLimitedStatus::Ok && current.bytes == bytes) {
        return;
    }
    platform::ReplaceFileContents(path, bytes, 0644);
}

void WriteEntries(const AppPaths& paths) {
    const std::string& installed = paths.installedExecutable;
    const std::string desktopName = GetDesktopShortcutName();
    // An entry the user already has, edited or not, stays as it is; a desktop folder the
    // user does not have is not made for us.
    if (platform::IsDirectory(paths.desktopFolder) &&
        !platform::PathExists(paths.desktopFolder + "/" + desktopName)) {
        CreateShortcut(installed, "1", paths.desktopFolder, desktopName, false);
    }

    MakeFolderWhenMissing(paths.applicationsFolder);
    MakeFolderWhenMissing(paths.menuPublisherFolder);
    MakeFolderWhenMissing(paths.menuGameFolder);
    CreateShortcut(installed, "1", paths.menuGameFolder, GetPlayShortcutName(), false);
    CreateShortcut(installed, "-u", paths.menuGameFolder, GetUninstallShortcutName(), true);
}

void UpdateInstalledCopy(const AppPaths& paths) {
    const std::string& running = paths.runningExecutable;
    const std::string& installed = paths.installedExecutable;
    if (platform::IsSameFile(running, installed)) {
        return;  // started from the installed copy: there is nothing to copy
    }
    if (platform::IsDirectlyInsideFolder(running, paths.cacheFolder)) {
        // A downloaded build carrying on after a failed hand-off: only the hand-off, which
        // checks the build's signature first, may install it.
        return;
    }
    if (ShouldReplaceInstalledCopy(GetFileVersionText(installed), GetFileVersionText(running))) {
        platform::CopyFileReplacing(running, installed);
    }
}

}  // namespace

void MakeUserDataFolder(const AppPaths& paths) {
    // A new account may not have its data folder yet; XDG wants it private.
    platform::MakeFolderWithParents(paths.appData, 0700);
    const std::string game = WithoutTrailingSlash(paths.userDataFolder);
    MakeFolderWhenMissing(platform::FolderOf(game));
    MakeFolderWhenMissing(game);
}

void RunFirstRunSetup(const AppPaths& paths) {
    MakeUserDataFolder(paths);
    UnpackDefaultFiles(WithoutTrailingSlash(paths.userDataFolder));
    WriteProgramIcon(paths.resourceFolder);
    WriteEntries(paths);
    UpdateInstalledCopy(paths);
}
