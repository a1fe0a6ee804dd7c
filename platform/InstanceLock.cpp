#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace platform {

InstanceLock InstanceLock::TryTake(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
        return {};
    }
    int result = 0;
    do {
        result = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        // An address left by a holder that ended is no one's: a later start must not take a
        // window that now has its id for this launcher.
        if (::ftruncate(fd.Get(), 0) != 0) {
            return {};
        }
        return InstanceLock(std::move(fd), State::Held);
    }
    if (errno == EWOULDBLOCK) {
        return InstanceLock(std::move(fd), State::HeldElsewhere);
    }
    return {};
}

bool InstanceLock::RecordAddress(XWindowId address) {
    if (!IsHeld()) {
        return false;
    }
    const std::string text = address.ToString() + "\n";
    return ::ftruncate(m_fd.Get(), 0) == 0 &&
           ::pwrite(m_fd.Get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

XWindowId InstanceLock::HolderAddress() const {
    if (m_state != State::HeldElsewhere) {
        return {};
    }
    char buffer[32];
    const ssize_t length = ::pread(m_fd.Get(), buffer, sizeof buffer, 0);
    // Only a whole line counts: the holder may be between emptying the file and writing it.
    if (length <= 0 || buffer[length - 1] != '\n') {
        return {};
    }
    std::uint32_t id = 0;
    const char* end = buffer + length - 1;
    const auto [stop, error] = std::from_chars(buffer, end, id);
    if (error != std::errc() || stop != end) {
        return {};
    }
    return XWindowId(id);
}

void InstanceLock::Release() {
    m_fd.Reset();
    m_state = State::Unavailable;
}

}  // namespace platform
