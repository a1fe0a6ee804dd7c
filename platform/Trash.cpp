/*
 * Moves a local path to the trash through GIO, keeping only whether it worked and freeing the
 * GFile and any GError.
 */
#include "platform/Trash.h"

#include <gio/gio.h>

#include <memory>

#include "platform/GLibHandles.h"

namespace platform {
namespace {

using GFilePtr = std::unique_ptr<GFile, GObjectDeleter>;

}  // namespace

bool MoveToTrash(const std::string& path) {
    // An empty path returns false without asking GIO.
    if (path.empty()) {
        return false;
    }
    const GFilePtr file(g_file_new_for_path(path.c_str()));
    GError* rawError = nullptr;
    const bool trashed = g_file_trash(file.get(), nullptr, &rawError);
    const GErrorPtr error(rawError);
    return trashed;
}

}  // namespace platform
