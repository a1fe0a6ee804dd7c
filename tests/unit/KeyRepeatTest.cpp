/*
 * Feeds a KeyRepeat built with a 660 ms delay and a 40 ms interval a sequence of presses and
 * releases with server timestamps, and checks which presses it judges repeats of a held key rather
 * than new presses. The cases cover lost releases, late repeats on a busy server, and a clock that
 * wraps.
 */
#include "platform/KeyRepeat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Step {
    enum { Press, Release } what;
    // Milliseconds on the server's 32-bit clock.
    std::uint32_t time;
    bool repeat;  // for a press: what it must be judged
};

TEST(KeyRepeatTest, RepeatsAreThePressesOnTheHeldKeysBeat) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"pressed and released twice",
         {{Step::Press, 1000, false},
          {Step::Release, 1080, false},
          {Step::Press, 1300, false},
          {Step::Release, 1390, false}}},
        {"held: the delay, then the interval, on a busy server too",
         {{Step::Press, 1000, false},
          {Step::Press, 1660, true},
          {Step::Press, 1700, true},
          {Step::Press, 1840, true},
          {Step::Press, 1880, true},
          {Step::Release, 1900, false},
          {Step::Press, 2500, false}}},
        {"a release lost: the next press soon after counts",
         {{Step::Press, 1000, false}, {Step::Press, 1042, false}, {Step::Press, 1090, false}}},
        {"a release lost: the next press long after counts",
         {{Step::Press, 1000, false}, {Step::Press, 4000, false}}},
        {"a release lost while repeating: a press off the beat counts",
         {{Step::Press, 1000, false},
          {Step::Press, 1660, true},
          {Step::Press, 1700, true},
          {Step::Press, 2500, false},
          {Step::Press, 3160, true}}},
        {"the server's clock wraps",
         {{Step::Press, 0xFFFFFF00u, false}, {Step::Press, 0xFFFFFF00u + 660, true}}},
    };
    // In the wrap case 0xFFFFFF00u + 660 overflows to 404, yet that is still 660 ms after the
    // first press and must count as a repeat.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh KeyRepeat per case, so no held key carries over between cases.
        platform::KeyRepeat key(660ms, 40ms);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.time);
            if (step.what == Step::Release) {
                key.Released();
            } else {
                EXPECT_EQ(key.IsRepeat(step.time), step.repeat);
            }
        }
    }
}

}  // namespace
