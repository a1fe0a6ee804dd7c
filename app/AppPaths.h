#pragma once

#include <string>

// Every folder and file of the program, built once at start-up and passed down to what needs
// them. AppData is the per-user application data folder ($XDG_DATA_HOME, by default
// ~/.local/share). Nothing here creates anything.

// The user's base folders the program's paths are made from, each without a trailing "/".
struct XdgRoots {
    std::string dataHome;   // AppData
    std::string cacheHome;  // $XDG_CACHE_HOME
    std::string desktop;    // the desktop folder; it may not exist
};

struct AppPaths {
    std::string appData;              // AppData, without a trailing "/"
    std::string userDataFolder;       // AppData/plexo/qv/, with its trailing "/"
    std::string resourceFolder;       // the user data folder's "res", without a trailing "/"
    std::string settingsFile;         // "res//systemset.ini" in the user data folder
    std::string updateLog;            // "res/update.log" in the user data folder
    std::string cacheFolder;          // AppData/cache: temporary builds and the uninstall copy
    std::string uninstallCopy;        // AppData/cache/pxqvtmpu.exe
    std::string runningExecutable;    // this process's program file, as it was at start-up
    std::string installedExecutable;  // the user data folder + the running program's file name
    std::string systemExecutable;     // the program installed system-wide (the package's)
    std::string desktopFolder;        // where the desktop entry goes
    std::string applicationsFolder;   // AppData/applications
    std::string menuPublisherFolder;  // AppData/applications/Valdoro
    std::string menuGameFolder;       // AppData/applications/Valdoro/Orvenna
    std::string webDataFolder;   // the pages' cookies and storage: the user data folder's "webdata"
    std::string webCacheFolder;  // the pages' disk cache: $XDG_CACHE_HOME/plexo/qv/web
};

// The settings file of a user data folder given with its trailing "/".
std::string SettingsFileIn(const std::string& userDataFolder);

// The paths for these base folders and running program.
AppPaths MakeAppPaths(const XdgRoots& roots, const std::string& runningExecutable);

// The user's XDG folders, as this process sees them.
XdgRoots XdgRootsOfThisProcess();

// The paths of this process: the user's XDG folders and the running executable.
AppPaths AppPathsOfThisProcess();
