/*
 * Checks the one-minute window of HostRestarts::Allow. Three allowed restarts fill the window,
 * refused ones are not recorded, and a slot frees once the oldest allowed restart is exactly 60 s
 * old.
 */
#include <gtest/gtest.h>

#include "launcher/HostRestarts.h"

namespace {

using namespace std::chrono_literals;

TEST(HostRestartsTest, AtMostThreeInAnyMinute) {
    HostRestarts restarts;
    const auto t0 = HostRestarts::Clock::time_point{} + 1h;
    EXPECT_TRUE(restarts.Allow(t0));
    EXPECT_TRUE(restarts.Allow(t0 + 10s));
    EXPECT_TRUE(restarts.Allow(t0 + 20s));
    EXPECT_FALSE(restarts.Allow(t0 + 30s));
    EXPECT_FALSE(restarts.Allow(t0 + 59s)) << "a refused restart is not counted";
    EXPECT_TRUE(restarts.Allow(t0 + 60s)) << "the first one is a minute old";
    // After t0 + 60s the window holds 10s, 20s and 60s, so 65s is refused. At 70s the 10s entry is
    // a minute old, which frees its slot.
    EXPECT_FALSE(restarts.Allow(t0 + 65s));
    EXPECT_TRUE(restarts.Allow(t0 + 70s));
}

}  // namespace
