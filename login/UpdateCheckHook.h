#pragma once

#include <cstdint>
#include <functional>

// What the login popup reports a download's progress to: bytes so far and the announced total.
using DownloadProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The update check the login popup runs once, when its page has first loaded. It returns when
// there is no update to install (or does not return at all). It reports a download's progress
// through the handler it is given, on the main thread.
using UpdateCheckHook = std::function<void(const DownloadProgress& onProgress)>;
