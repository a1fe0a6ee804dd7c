/*
 * Both removals go to the platform Trash; RemoveAndNotify adds nothing to that.
 */
#include "setup/RecycleBin.h"

#include "platform/Trash.h"

bool DeleteToRecycleBin(const std::string& path) {
    return platform::MoveToTrash(path);
}

bool RemoveAndNotify(const std::string& path) {
    return DeleteToRecycleBin(path);
}
