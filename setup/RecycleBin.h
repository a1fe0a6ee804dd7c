#pragma once

#include <string>

// Moves the file or folder at path to the user's Trash. True when it went there; where the
// Trash refuses it, the item stays and the result is false. Nothing is deleted for good.
bool DeleteToRecycleBin(const std::string& path);

// Removes an item the desktop shows (an entry, a menu folder, the resource folder) by moving it
// to the Trash, and reports whether it went. File managers and menus watch their folders, so
// no change notification is sent.
bool RemoveAndNotify(const std::string& path);
