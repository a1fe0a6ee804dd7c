#include "platform/XdgFolders.h"

#include <glib.h>

namespace platform {
namespace {

std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// folder as GLib gives it, unless it is relative: the XDG rules call a relative value
// invalid, and GLib passes it on as it stands (it would name a folder below wherever the
// program was started). Then the default below the home folder.
std::string AbsoluteOrDefault(const char* folder, const char* defaultBelowHome) {
    if (folder != nullptr && folder[0] == '/') {
        return WithoutTrailingSlashes(folder);
    }
    return WithoutTrailingSlashes(g_get_home_dir()) + defaultBelowHome;
}

}  // namespace

std::string GetAppDataFolder() {
    return AbsoluteOrDefault(g_get_user_data_dir(), "/.local/share");
}

std::string GetDesktopFolder() {
    // GLib already falls back to ~/Desktop; the check covers builds that do not.
    if (const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
        desktop != nullptr && *desktop != '\0') {
        return WithoutTrailingSlashes(desktop);
    }
    return WithoutTrailingSlashes(g_get_home_dir()) + "/Desktop";
}

std::string GetApplicationsFolder() {
    return GetAppDataFolder() + "/applications";
}

std::string GetCacheHomeFolder() {
    return AbsoluteOrDefault(g_get_user_cache_dir(), "/.cache");
}

}  // namespace platform
