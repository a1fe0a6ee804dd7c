/*
 * Runs the launcher's update check on a worker while the main thread waits. Download progress is
 * cut down to percentage changes and passed to the main thread, and a returned hand-off order
 * starts the hand-off.
 */
#include "update/LauncherUpdate.h"

#include <exception>
#include <optional>

#include "platform/DebugOutput.h"
#include "platform/MainLoop.h"
#include "update/HandOff.h"
#include "update/VersionCheck.h"

void RunLauncherUpdateCheck(const AppPaths& paths,
                            std::function<void(std::int64_t done, std::int64_t total)> onProgress,
                            const std::function<void()>& beforeHandOff) {
    try {
        UpdateSettings settings = DefaultUpdateSettings(paths);
        if (onProgress) {
            // Called on the worker for every piece; the windows hear of each new percent.
            settings.onProgress = [&onProgress, shown = std::int64_t{-1}](
                                      std::int64_t done, std::int64_t total) mutable {
                // Without an announced length the percent is 0. For example, done 1,310,720 of
                // 5,242,880 gives 25.
                const std::int64_t percent = total > 0 ? done * 100 / total : 0;
                // Pieces that leave the percent unchanged post nothing to the main thread.
                if (percent == shown) {
                    return;
                }
                shown = percent;
                platform::RunOnMainThread([&onProgress, done, total] { onProgress(done, total); });
            };
        }
        std::optional<HandOffOrder> order;
        platform::RunOnWorkerAndWait([&] { order = RunUpdateCheck(paths, settings); });
        // Without an order the function returns and the launcher goes on.
        if (order) {
            if (beforeHandOff) {
                beforeHandOff();
            }
            // Ends the process when the build starts; otherwise it logs the failure and this
            // function returns.
            StartHandOff(*order, paths);
        }
    } catch (const std::exception& error) {
        // Failures thrown by the settings, the check or the hand-off end up as one debug line
        // instead of leaving the function.
        platform::DebugOutput(std::string("update check failed: ") + error.what());
    }
}
