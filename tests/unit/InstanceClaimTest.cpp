/*
 * Drives ClaimLauncherInstance against a real lock file in a temporary folder. A start that finds
 * the lock free takes it and asks no one; one that finds it held asks the address the holder
 * recorded, and a true answer ends in Forwarded without the lock. A false answer, or no recorded
 * address, makes it retry every retryEvery until the holder lets go (Claimed) or patience runs out
 * (Unlocked). A folder that doesn't exist gives Unlocked at once.
 */
#include "launcher/InstanceClaim.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using platform::InstanceLock;
using platform::XWindowId;
using testing_support::TempDir;

// A short patience keeps the give-up test near 300 ms while still leaving room for many 10 ms
// retries.
constexpr ClaimTiming kQuick{.patience = 300ms, .retryEvery = 10ms};

// What the later start asked, in order.
struct Asks {
    std::vector<XWindowId> addresses;
    // The returned function captures this, so the Asks must outlive every claim call that uses it.
    std::function<bool(XWindowId)> Answering(bool taken) {
        return [this, taken](XWindowId address) {
            addresses.push_back(address);
            return taken;
        };
    }
};

TEST(InstanceClaimTest, TheFirstStartHoldsTheLockAndASecondAsksItToShow) {
    TempDir folder;
    const std::string path = folder / "launcher.lock";
    Asks firstAsks;
    InstanceClaim first = ClaimLauncherInstance(path, firstAsks.Answering(true), kQuick);
    EXPECT_EQ(first.outcome, InstanceClaim::Outcome::Claimed);
    ASSERT_TRUE(first.lock.IsHeld());
    EXPECT_TRUE(firstAsks.addresses.empty());
    // Recording the window address is what gives the second start someone to ask.
    ASSERT_TRUE(first.lock.RecordAddress(XWindowId(0x2600003u)));

    Asks secondAsks;
    const InstanceClaim second = ClaimLauncherInstance(path, secondAsks.Answering(true), kQuick);
    EXPECT_EQ(second.outcome, InstanceClaim::Outcome::Forwarded);
    EXPECT_FALSE(second.lock.IsHeld());
    // One true answer is enough: the second start asked once and stopped.
    EXPECT_EQ(secondAsks.addresses, std::vector<XWindowId>{XWindowId(0x2600003u)});
    // The first still holds it.
    EXPECT_EQ(InstanceLock::TryTake(path).GetState(), InstanceLock::State::HeldElsewhere);
}

TEST(InstanceClaimTest, AHolderThatLetsGoInTimeIsFollowedByALauncherWithTheLock) {
    const ClaimTiming timing{.patience = 5s, .retryEvery = 10ms};
    {
        SCOPED_TRACE("the holder's window is gone: it is ending");
        TempDir folder;
        const std::string path = folder / "launcher.lock";
        InstanceLock holder = InstanceLock::TryTake(path);
        ASSERT_TRUE(holder.IsHeld());
        ASSERT_TRUE(holder.RecordAddress(XWindowId(0x2600003u)));
        int asks = 0;
        // Each try reads the file afresh: the holder lets go after the third ask.
        const InstanceClaim claim = ClaimLauncherInstance(
            path,
            [&](XWindowId) {
                // Answering false keeps the claim retrying; the release on the third ask frees the
                // lock for the next try.
                if (++asks == 3) {
                    holder.Release();
                }
                return false;
            },
            timing);
        // No fourth ask shows the claim took the freed lock instead of asking again.
        EXPECT_EQ(asks, 3);
        EXPECT_EQ(claim.outcome, InstanceClaim::Outcome::Claimed);
        EXPECT_TRUE(claim.lock.IsHeld());
    }
    {
        SCOPED_TRACE("no address recorded");
        TempDir folder;
        const std::string path = folder / "launcher.lock";
        InstanceLock holder = InstanceLock::TryTake(path);
        ASSERT_TRUE(holder.IsHeld());
        std::thread ending([&holder] {
            std::this_thread::sleep_for(100ms);
            holder.Release();
        });
        Asks asks;
        const InstanceClaim claim = ClaimLauncherInstance(path, asks.Answering(true), timing);
        ending.join();
        // With no address on record nothing is asked; the claim only retries the lock until the
        // thread lets go after 100 ms, well within the 5 s patience.
        EXPECT_TRUE(asks.addresses.empty());
        EXPECT_EQ(claim.outcome, InstanceClaim::Outcome::Claimed);
        EXPECT_TRUE(claim.lock.IsHeld());
    }
}

TEST(InstanceClaimTest, AHolderThatNeverAnswersNorLetsGoLeavesALauncherWithoutTheLock) {
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "its window is gone" : "no address recorded");
        TempDir folder;
        const std::string path = folder / "launcher.lock";
        InstanceLock holder = InstanceLock::TryTake(path);
        ASSERT_TRUE(holder.IsHeld());
        if (recorded) {
            ASSERT_TRUE(holder.RecordAddress(XWindowId(0x2600003u)));
        }
        Asks asks;
        const auto started = std::chrono::steady_clock::now();
        const InstanceClaim claim = ClaimLauncherInstance(path, asks.Answering(false), kQuick);
        EXPECT_EQ(claim.outcome, InstanceClaim::Outcome::Unlocked);
        EXPECT_FALSE(claim.lock.IsHeld());
        // Giving up comes only after the whole patience has passed.
        EXPECT_GE(std::chrono::steady_clock::now() - started, kQuick.patience);
        EXPECT_EQ(asks.addresses.empty(), !recorded);
        EXPECT_TRUE(holder.IsHeld());
    }
}

TEST(InstanceClaimTest, AMissingDataFolderStartsAtOnceWithoutTheLock) {
    TempDir folder;
    Asks asks;
    const auto started = std::chrono::steady_clock::now();
    const InstanceClaim claim =
        ClaimLauncherInstance(folder / "plexo/qv/launcher.lock", asks.Answering(true), {});
    EXPECT_EQ(claim.outcome, InstanceClaim::Outcome::Unlocked);
    EXPECT_TRUE(asks.addresses.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

}  // namespace
