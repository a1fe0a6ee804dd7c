#pragma once

#include <string>

namespace platform {

// The per-user application data folder: $XDG_DATA_HOME, by default ~/.local/share,
// without a trailing "/".
std::string GetAppDataFolder();

}  // namespace platform
