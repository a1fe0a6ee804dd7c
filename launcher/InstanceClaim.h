#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/InstanceLock.h"
#include "platform/XWindowId.h"

// How a start of the launcher settles with a launcher that runs for the same user data folder.
struct InstanceClaim {
    enum class Outcome {
        // This start holds the lock and is the launcher.
        Claimed,
        // The running launcher was asked to show itself; this start ends.
        Forwarded,
        // This start is the launcher without the lock: the file cannot be locked (a missing or
        // read-only folder), or its holder neither took the message nor let go in time.
        Unlocked,
    };
    Outcome outcome = Outcome::Unlocked;
    platform::InstanceLock lock;  // held only when Claimed
};

struct ClaimTiming {
    // How long a holder that cannot be reached may take to let go: one that is ending (an
    // update's hand-off, another server) or has not yet recorded its address.
    std::chrono::milliseconds patience{5000};
    std::chrono::milliseconds retryEvery{100};
};

// Takes the lock on lockFile. While another holds it, hands the address its holder recorded to
// askToShow, which returns whether a window there took the request; when none did, tries again
// until the lock comes free or patience runs out. Blocks the calling thread meanwhile.
InstanceClaim ClaimLauncherInstance(const std::string& lockFile,
                                    const std::function<bool(platform::XWindowId)>& askToShow,
                                    ClaimTiming timing = {});
