#pragma once

#include <string>

namespace platform {

// Moves the file or folder at path (a symbolic link itself, not what it points to) to the
// user's freedesktop Trash, with its .trashinfo record, so that a file manager can restore
// it. Nothing is ever deleted for good: where the Trash refuses the item (e.g. on a mount
// without a trash folder), it stays where it is and the call returns false.
bool MoveToTrash(const std::string& path);

}  // namespace platform
