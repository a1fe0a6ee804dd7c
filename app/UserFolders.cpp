/*
 * Gives the program's folders one by one from this process's own XDG folders, in the same shapes
 * MakeAppPaths builds from given roots. Only the user data folder is kept after its first call;
 * every other path is built again on each call.
 */
#include "app/UserFolders.h"

#include "app/StringTable.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/XdgFolders.h"

const std::string& GetUserDataFolder() {
    // A function-local static is set up once, and C++ guarantees that this is thread-safe, so
    // later changes to the XDG folders are not seen here.
    static const std::string folder = platform::GetAppDataFolder() + "/" +
                                      LoadStringResource(ids::kBrandFolder) + "/" +
                                      LoadStringResource(ids::kGameCode) + "/";
    return folder;
}

std::string GetResourceFolder() {
    return GetUserDataFolder() + "res";
}

std::string GetSettingsFilePath() {
    return GetUserDataFolder() + LoadStringResource(ids::kSettingsFileName);
}

std::string GetUpdateLogPath() {
    return GetUserDataFolder() + "res/update.log";
}

std::string GetCacheFolder() {
    return platform::GetAppDataFolder() + "/cache";
}

std::string GetInstalledExecutablePath() {
    // kBrandFolderPath carries its own slashes, so this matches GetUserDataFolder followed by the
    // file name.
    return platform::GetAppDataFolder() + LoadStringResource(ids::kBrandFolderPath) +
           LoadStringResource(ids::kGameCode) + "/" +
           platform::FileNameOf(platform::GetRunningExecutablePath());
}

std::string GetWebDataFolder() {
    return GetUserDataFolder() + "webdata";
}

std::string GetWebCacheFolder() {
    return platform::GetCacheHomeFolder() + "/" + LoadStringResource(ids::kBrandFolder) + "/" +
           LoadStringResource(ids::kGameCode) + "/web";
}
