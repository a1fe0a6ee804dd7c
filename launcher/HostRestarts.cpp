/*
 * Allow first drops every stored time a minute old or more, then admits and records a restart only
 * while fewer than kMaxPerMinute remain.
 */
#include "launcher/HostRestarts.h"

bool HostRestarts::Allow(Clock::time_point now) {
    // Example: restarts at 0s, 10s and 20s; a call at 60s drops 0s and is allowed.
    while (!m_recent.empty() && now - m_recent.front() >= std::chrono::minutes(1)) {
        m_recent.pop_front();
    }
    if (static_cast<int>(m_recent.size()) >= kMaxPerMinute) {
        return false;
    }
    m_recent.push_back(now);
    return true;
}
