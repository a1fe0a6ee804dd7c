#pragma once

#include <optional>
#include <string>

// What the user's Trash (in the test process's own home) holds.

// The Trash's "files" folder.
std::string TrashFiles();

// The fields of an item's .trashinfo record, or nothing when the Trash has no such item.
struct TrashInfo {
    std::string path;  // unescaped
    std::string deletionDate;
};
std::optional<TrashInfo> ReadTrashInfo(const std::string& name);

// Expects that the item went to the Trash: it is there under its own name, with a record of
// where it came from and when.
void ExpectTrashed(const std::string& original);
