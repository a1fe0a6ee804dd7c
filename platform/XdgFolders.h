#pragma once

#include <string>

namespace platform {

// The per-user application data folder: $XDG_DATA_HOME, by default (and when it is not an
// absolute path) ~/.local/share, without a trailing "/".
std::string GetAppDataFolder();

// The user's desktop folder: the XDG desktop folder of user-dirs.dirs, else ~/Desktop,
// without a trailing "/". It may not exist.
std::string GetDesktopFolder();

// The per-user cache folder: $XDG_CACHE_HOME, by default (and when it is not an absolute
// path) ~/.cache, without a trailing "/".
std::string GetCacheHomeFolder();

// Where per-user menu entries live: AppData/applications (its subfolders show in menus).
std::string GetApplicationsFolder();

}  // namespace platform
