#include "setup/Uninstall.h"

#include <cstdio>

#include "app/AppPaths.h"
#include "app/StartupMode.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "setup/DesktopEntry.h"
#include "setup/FolderEmpty.h"
#include "setup/RecycleBin.h"

namespace {

// What the player should know of an uninstall that did not go as asked: standard error, and
// the debug output.
void Report(const std::string& report) {
    std::fprintf(stderr, "orvenna: %s\n", report.c_str());
    platform::DebugOutput(report);
}

// Moves path to the Trash. What the Trash refuses (a file system where no trash folder can
// be made) stays where it is, and the player is told.
void TrashOrReport(const std::string& path) {
    if (RemoveAndNotify(path) || !platform::PathExists(path)) {
        return;
    }
    Report("\"" + path + "\" could not be moved to the Trash; it stays where it is");
}

}  // namespace

bool StartUninstallCopy(const AppPaths& paths) {
    const std::string& running = paths.runningExecutable;
    if (running.empty()) {
        return false;
    }
    if (!platform::IsDirectory(paths.cacheFolder)) {
        platform::MakeFolder(paths.cacheFolder);
    }
    // A stale copy from an earlier uninstall must not run in place of this build.
    if (!platform::CopyFileReplacing(running, paths.uninstallCopy)) {
        return false;
    }
    return platform::SpawnProcess(paths.uninstallCopy, "-u " + running).has_value();
}

void RunUninstallProper(const AppPaths& paths, const std::string& rawLine) {
    const std::string executable = TextAfterModeSwitch(rawLine);
    // The path arrives on a command line anyone can write: everything below is removed
    // relative to it, so it must be the installed program's own place.
    if (!platform::IsDirectlyInsideFolder(executable, paths.userDataFolder)) {
        Report("uninstall refused: \"" + executable + "\" is not a file directly inside " +
               paths.userDataFolder + "; nothing was removed");
        return;
    }

    TrashOrReport(paths.desktopFolder + "/" + GetDesktopShortcutName());
    TrashOrReport(paths.menuGameFolder + "/" + GetUninstallShortcutName());
    TrashOrReport(paths.menuGameFolder + "/" + GetPlayShortcutName());

    // The program itself is gone for good; its settings, log and icons go to the Trash.
    platform::DeleteFile(executable);
    TrashOrReport(platform::FolderOf(executable) + "/res");

    if (IsFolderEmpty(paths.menuGameFolder)) {
        TrashOrReport(paths.menuGameFolder);
    }
    if (IsFolderEmpty(paths.menuPublisherFolder)) {
        TrashOrReport(paths.menuPublisherFolder);
    }
}
