#include "update/LauncherUpdate.h"

#include <chrono>
#include <exception>
#include <optional>

#include "platform/DebugOutput.h"
#include "platform/MainLoop.h"
#include "update/HandOff.h"
#include "update/VersionCheck.h"

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

void RunLauncherUpdateCheck(const AppPaths& paths,
                            std::function<void(std::int64_t done, std::int64_t total)> onProgress) {
    try {
        UpdateSettings settings = DefaultUpdateSettings(paths);
        if (onProgress) {
            // Called on the worker for every piece; the windows hear of it now and then.
            settings.onProgress = [&onProgress, last = std::chrono::steady_clock::time_point()](
                                      std::int64_t done, std::int64_t total) mutable {
                const auto now = std::chrono::steady_clock::now();
                if (done != total && now - last < kProgressInterval) {
                    return;
                }
                last = now;
                platform::RunOnMainThread([&onProgress, done, total] { onProgress(done, total); });
            };
        }
        std::optional<HandOffOrder> order;
        platform::RunOnWorkerAndWait([&] { order = RunUpdateCheck(paths, settings); });
        if (order) {
            StartHandOff(*order, paths);
        }
    } catch (const std::exception& error) {
        platform::DebugOutput(std::string("update check failed: ") + error.what());
    }
}
