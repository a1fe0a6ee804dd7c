#include "platform/KeptWebStores.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace platform {
namespace {

// The engine's stores that are not HTTP cache, each with every entry that belongs to it.
const std::vector<std::vector<const char*>> kStores = {
    {"CacheStorage"},
    {"hsts-storage.sqlite", "hsts-storage.sqlite-journal", "hsts-storage.sqlite-wal",
     "hsts-storage.sqlite-shm"},
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

int MoveKeptWebStores(const std::string& oldFolder, const std::string& newFolder) {
    int moved = 0;
    bool folderMade = false;
    for (const auto& store : kStores) {
        std::vector<const char*> present;
        bool atDestination = false;
        for (const char* name : store) {
            if (Exists(oldFolder + "/" + name)) {
                present.push_back(name);
            }
            atDestination = atDestination || Exists(newFolder + "/" + name);
        }
        if (present.empty() || atDestination) {
            continue;
        }
        if (!folderMade && g_mkdir_with_parents(newFolder.c_str(), 0700) != 0) {
            return moved;
        }
        folderMade = true;
        for (const char* name : present) {
            const std::string from = oldFolder + "/" + name;
            const std::string to = newFolder + "/" + name;
            // No replacing: a store the engine made meanwhile is newer than the one moved.
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
                break;
            }
            ++moved;
        }
    }
    return moved;
}

}  // namespace platform
