/*
 * Lists the folder and treats an unlistable folder as empty.
 */
#include "setup/FolderEmpty.h"

#include "platform/FileSystem.h"

bool IsFolderEmpty(const std::string& folder) {
    const auto names = platform::ListFolder(folder);
    return !names || names->empty();
}
