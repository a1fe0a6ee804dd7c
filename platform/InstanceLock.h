#pragma once

#include <string>

#include "platform/UniqueFd.h"
#include "platform/XWindowId.h"

namespace platform {

// A lock on one file that at most one process holds, with the address of a window of the holder
// in the file, where a later start of the program can reach it. The lock goes with the holder:
// when it ends, however it ends, the next try takes it, and a file left behind is no obstacle.
// The descriptor is not inherited by the programs the holder starts.
class InstanceLock {
public:
    enum class State {
        Held,           // this object holds the lock
        HeldElsewhere,  // another open of the file holds it (another process, or this one)
        Unavailable,    // the file cannot be opened or locked (a missing or read-only folder)
    };

    // Tries once, without waiting, to lock path, creating the file when it is missing.
    static InstanceLock TryTake(const std::string& path);

    InstanceLock() = default;
    InstanceLock(InstanceLock&&) noexcept = default;
    InstanceLock& operator=(InstanceLock&&) noexcept = default;

    State GetState() const { return m_state; }
    bool IsHeld() const { return m_state == State::Held; }

    // While held: writes address as the holder's, replacing any earlier one. False when the
    // lock is not held or the file could not be written.
    bool RecordAddress(XWindowId address);
    // While held elsewhere: the address the holder has recorded; none when it has recorded
    // none yet (or the file holds something else).
    XWindowId HolderAddress() const;

    // Gives the lock up (and with it any later reading of the file through this object).
    void Release();

private:
    InstanceLock(UniqueFd fd, State state) : m_fd(std::move(fd)), m_state(state) {}

    UniqueFd m_fd;
    State m_state = State::Unavailable;
};

}  // namespace platform
