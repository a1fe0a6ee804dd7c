#include "platform/XdgFolders.h"

#include <glib.h>

namespace platform {

std::string GetAppDataFolder() {
    std::string folder = g_get_user_data_dir();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace platform
