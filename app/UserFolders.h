#pragma once

#include <string>

// The program's folders and files. AppData is the per-user application data folder
// ($XDG_DATA_HOME, by default ~/.local/share). None of these creates anything.

// AppData/plexo/qv/, with the trailing "/". Computed on the first call and kept.
const std::string& GetUserDataFolder();

// The user data folder's "res" folder, without a trailing "/".
std::string GetResourceFolder();

// The settings file: the user data folder followed by "res//systemset.ini".
std::string GetSettingsFilePath();

// The self-update's log: the user data folder followed by "res/update.log".
std::string GetUpdateLogPath();

// AppData/cache: the temporary executables of the update and the uninstall.
std::string GetCacheFolder();

// AppData/plexo/qv/ followed by the running executable's file name.
std::string GetInstalledExecutablePath();

// Where the web pages keep their data (the sign-in cookie among it): the user data folder's
// "webdata" folder. The login page and the game page share it.
std::string GetWebDataFolder();

// The web pages' disk cache: $XDG_CACHE_HOME/plexo/qv/web.
std::string GetWebCacheFolder();
