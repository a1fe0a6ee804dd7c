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

}  // namespace

std::string GetAppDataFolder() {
    return WithoutTrailingSlashes(g_get_user_data_dir());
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
    return WithoutTrailingSlashes(g_get_user_cache_dir());
}

}  // namespace platform
