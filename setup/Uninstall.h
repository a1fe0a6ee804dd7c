#pragma once

#include <string>

struct AppPaths;

// The uninstall runs in two processes: the confirmed launcher copies itself to the cache
// folder and starts that copy with "-u <its own path>"; the copy then removes the installed
// program, which no running process holds any more.

// The second half of the confirmation: copies the running executable to
// AppData/cache/pxqvtmpu.exe (made when missing, an older copy replaced, executable) and
// starts that copy with the raw line "-u <running executable's path>". True when the copy
// was started. The caller ends its process afterwards.
bool StartUninstallCopy(const AppPaths& paths);

// The uninstall proper, for rawLine = "-u <path of the executable that asked>". Moves the
// desktop entry, the two menu entries, the "res" folder beside the executable and the menu
// folders that are left empty to the Trash, and deletes the executable itself. The program
// folder, the brand folder, the cache and anything else stay. A path that is not a file
// directly inside the user data folder is reported (standard error and debug output) and
// nothing at all is removed.
void RunUninstallProper(const AppPaths& paths, const std::string& rawLine);
