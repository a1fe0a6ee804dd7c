/*
 * Builds every path the program uses from the user's XDG base folders and the running executable's
 * path, using string-table texts for the brand folder, the game code and the file names.
 * MakeAppPaths only joins strings from its arguments and the table, so it can be given fixed
 * roots. AppPathsOfThisProcess gives it this process's own roots and executable. Nothing is
 * created on disk.
 */
#include "app/AppPaths.h"

#include "app/StringTable.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/XdgFolders.h"

#include "BuildConfig.h"

std::string SettingsFileIn(const std::string& userDataFolder) {
    // kSettingsFileName starts with "res" and no leading "/", so userDataFolder must end in "/";
    // the doubled "/" inside the table text is kept as it stands.
    return userDataFolder + LoadStringResource(ids::kSettingsFileName);
}

AppPaths MakeAppPaths(const XdgRoots& roots, const std::string& runningExecutable) {
    const std::string brand = LoadStringResource(ids::kBrandFolder);
    const std::string game = LoadStringResource(ids::kGameCode);
    AppPaths paths;
    paths.appData = roots.dataHome;
    // Example: dataHome "/home/u/.local/share" gives "/home/u/.local/share/plexo/qv/", with brand
    // "plexo" and game "qv" from the table.
    paths.userDataFolder = roots.dataHome + "/" + brand + "/" + game + "/";
    paths.resourceFolder = paths.userDataFolder + "res";
    paths.settingsFile = SettingsFileIn(paths.userDataFolder);
    paths.updateLog = paths.resourceFolder + "/update.log";
    paths.cacheFolder = roots.dataHome + "/cache";
    // kUninstallCopyPath starts with "/", so no separator is added; StartUninstallCopy builds its
    // copy from the same text.
    paths.uninstallCopy = roots.dataHome + LoadStringResource(ids::kUninstallCopyPath);
    paths.runningExecutable = runningExecutable;
    // Only the running program's file name is kept, so the same program started from anywhere maps
    // to the same file in the user data folder.
    paths.installedExecutable = paths.userDataFolder + platform::FileNameOf(runningExecutable);
    paths.systemExecutable = kSystemProgram;
    paths.desktopFolder = roots.desktop;
    paths.applicationsFolder = roots.dataHome + "/applications";
    paths.menuPublisherFolder =
        paths.applicationsFolder + "/" + LoadStringResource(ids::kPublisherName);
    paths.menuGameFolder = paths.menuPublisherFolder + "/" + LoadStringResource(ids::kGameTitle);
    paths.webDataFolder = paths.userDataFolder + "webdata";
    // The web cache sits under cacheHome, unlike webDataFolder, which sits under dataHome.
    paths.webCacheFolder = roots.cacheHome + "/" + brand + "/" + game + "/web";
    return paths;
}

XdgRoots XdgRootsOfThisProcess() {
    return {platform::GetAppDataFolder(), platform::GetCacheHomeFolder(),
            platform::GetDesktopFolder()};
}

AppPaths AppPathsOfThisProcess() {
    return MakeAppPaths(XdgRootsOfThisProcess(), platform::GetRunningExecutablePath());
}
