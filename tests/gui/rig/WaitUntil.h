#pragma once

#include <chrono>
#include <thread>

namespace gui_rig {

using namespace std::chrono_literals;

// Polls done() every interval until it returns true or timeout has passed, and reports whether
// it became true. The last look comes after the deadline, so a slow machine that gets there just
// in time still passes. The timeout only bounds a failure: nothing may assert on how quickly
// something happened.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout = 10s,
               std::chrono::milliseconds interval = 50ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const bool lastLook = std::chrono::steady_clock::now() >= deadline;
        if (done()) {
            return true;
        }
        if (lastLook) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace gui_rig
