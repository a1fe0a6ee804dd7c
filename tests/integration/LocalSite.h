#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/UniqueFd.h"

// The local publisher site of tools/, on a free loopback port, for the life of this object.
class LocalSite {
public:
    // Starts the site with these extra command-line arguments and waits until it listens.
    // Throws std::runtime_error when it does not come up.
    explicit LocalSite(const std::vector<std::string>& arguments);
    LocalSite(const LocalSite&) = delete;
    LocalSite& operator=(const LocalSite&) = delete;
    ~LocalSite();

    // "http://127.0.0.1:PORT"
    const std::string& Base() const { return m_base; }
    // The body of a GET of path on the site ("/__control/versions"), empty on failure.
    std::string Get(const std::string& path) const;

private:
    pid_t m_pid = -1;
    std::string m_base;
};

// A socket listening on a free loopback port with this backlog; port is set to its number.
// Throws std::runtime_error when there is none.
platform::UniqueFd ListenOnLoopback(int backlog, int& port);

// A loopback port on which nothing listens.
int UnusedPort();
