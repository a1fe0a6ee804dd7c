#pragma once

#include <chrono>
#include <deque>

// Whether a game host that ended on its own is started again: at most three times in any
// minute, so a host that cannot start is not started for ever.
class HostRestarts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxPerMinute = 3;

    // Records a restart at now and returns true, unless kMaxPerMinute restarts already happened
    // in the minute before now (false, nothing recorded).
    bool Allow(Clock::time_point now);

private:
    std::deque<Clock::time_point> m_recent;
};
