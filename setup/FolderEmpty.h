#pragma once

#include <string>

// Whether folder has no entries; also true when it cannot be listed (e.g. it does not exist).
bool IsFolderEmpty(const std::string& folder);
