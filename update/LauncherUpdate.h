#pragma once

#include <cstdint>
#include <functional>

struct AppPaths;

// The launcher's update check, made once when the login page has first loaded. The caller on
// the main thread waits for it, but the check itself runs on a worker thread, so the windows
// keep painting. onProgress hears how the download goes (bytes in the file, announced total),
// on the main thread, whenever the percentage changes. When a signed build
// is ready this process starts the hand-off and ends, calling beforeHandOff (may be empty) just
// before the start; otherwise it returns. Never throws.
void RunLauncherUpdateCheck(const AppPaths& paths,
                            std::function<void(std::int64_t done, std::int64_t total)> onProgress,
                            const std::function<void()>& beforeHandOff = {});
