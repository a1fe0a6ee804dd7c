#include "app/Uninstall.h"

#include <cstdio>

#include "app/DesktopEntry.h"
#include "app/FolderEmpty.h"
#include "app/RecycleBin.h"
#include "app/StartupMode.h"
#include "app/StringTable.h"
#include "app/UserFolders.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/XdgFolders.h"

bool IsDirectlyInsideFolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || folder.back() != '/') {
        return false;
    }
    const std::string name = platform::FileNameOf(path);
    return !name.empty() && name != "." && name != ".." && platform::FolderOf(path) + "/" == folder;
}

bool StartUninstallCopy() {
    const std::string running = platform::GetRunningExecutablePath();
    if (running.empty()) {
        return false;
    }
    const std::string cache = GetCacheFolder();
    if (!platform::IsDirectory(cache)) {
        platform::MakeFolder(cache);
    }
    const std::string copy =
        platform::GetAppDataFolder() + LoadStringResource(ids::kUninstallCopyPath);
    // A stale copy from an earlier uninstall must not run in place of this build.
    if (!platform::CopyFileReplacing(running, copy)) {
        return false;
    }
    return platform::SpawnProcess(copy, "-u " + running).has_value();
}

void RunUninstallProper(const std::string& rawLine) {
    const std::string executable = TextAfterModeSwitch(rawLine);
    const std::string& userDataFolder = GetUserDataFolder();
    // The path arrives on a command line anyone can write: everything below is removed
    // relative to it, so it must be the installed program's own place.
    if (!IsDirectlyInsideFolder(executable, userDataFolder)) {
        const std::string report = "uninstall refused: \"" + executable +
                                   "\" is not a file directly inside " + userDataFolder +
                                   "; nothing was removed";
        std::fprintf(stderr, "orvenna: %s\n", report.c_str());
        platform::DebugOutput(report);
        return;
    }

    RemoveAndNotify(platform::GetDesktopFolder() + "/" + GetDesktopShortcutName());
    const std::string gameMenu = GetMenuGameFolder();
    RemoveAndNotify(gameMenu + "/" + GetUninstallShortcutName());
    RemoveAndNotify(gameMenu + "/" + GetPlayShortcutName());

    // The program itself is gone for good; its settings, log and icons go to the Trash.
    platform::DeleteFile(executable);
    RemoveAndNotify(platform::FolderOf(executable) + "/res");

    if (IsFolderEmpty(gameMenu)) {
        RemoveAndNotify(gameMenu);
    }
    const std::string publisherMenu = GetMenuPublisherFolder();
    if (IsFolderEmpty(publisherMenu)) {
        RemoveAndNotify(publisherMenu);
    }
}
