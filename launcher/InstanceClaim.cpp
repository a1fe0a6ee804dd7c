/*
 * Loops trying the lock until this start holds it, hands off to the holder's window, or gives up.
 * A default InstanceClaim means Unlocked with no lock held.
 */
#include "launcher/InstanceClaim.h"

#include <thread>

InstanceClaim ClaimLauncherInstance(const std::string& lockFile,
                                    const std::function<bool(platform::XWindowId)>& askToShow,
                                    ClaimTiming timing) {
    // Fixed once, before the loop, so the time spent in askToShow counts against patience.
    const auto deadline = std::chrono::steady_clock::now() + timing.patience;
    for (;;) {
        platform::InstanceLock lock = platform::InstanceLock::TryTake(lockFile);
        switch (lock.GetState()) {
            case platform::InstanceLock::State::Held:
                return {InstanceClaim::Outcome::Claimed, std::move(lock)};
            case platform::InstanceLock::State::Unavailable:
                // Never a reason not to start: only a second launcher could follow.
                return {};
            case platform::InstanceLock::State::HeldElsewhere:
                break;
        }
        // The address is empty while the holder has not yet recorded one; askToShow is then
        // skipped.
        const platform::XWindowId address = lock.HolderAddress();
        if (address && askToShow(address)) {
            return {InstanceClaim::Outcome::Forwarded, {}};
        }
        // Checked after the ask, so at least one try is made even when patience is zero.
        if (std::chrono::steady_clock::now() >= deadline) {
            return {};
        }
        std::this_thread::sleep_for(timing.retryEvery);
    }
}
