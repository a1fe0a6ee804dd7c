// The launcher's instance lock between real processes and on disks a player's machine may have.
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/FileSystem.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

namespace {

using platform::InstanceLock;
using platform::XWindowId;
using testing_support::TempDir;

// A child process that takes the lock at path, records address, tells the parent through a
// pipe and then waits to be killed. Returns its pid, or -1 when it could not take the lock.
pid_t StartHolder(const std::string& path, XWindowId address) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        InstanceLock lock = InstanceLock::TryTake(path);
        const char held = lock.IsHeld() && lock.RecordAddress(address) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 'n';
    const bool told = ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (!told || held != 'y') {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(InstanceLockTest, AnotherProcessSeesTheHolderAndItsAddressUntilTheHolderDies) {
    TempDir folder;
    const std::string path = folder / "launcher.lock";
    const pid_t holder = StartHolder(path, XWindowId(0x1c00007u));
    ASSERT_GT(holder, 0);

    const InstanceLock second = InstanceLock::TryTake(path);
    EXPECT_EQ(second.GetState(), InstanceLock::State::HeldElsewhere);
    EXPECT_EQ(second.HolderAddress(), XWindowId(0x1c00007u));

    // A holder that dies without a word (a crash) leaves its file, but not its lock, and its
    // address is no one's once the next launcher holds the lock.
    Kill(holder);
    InstanceLock next = InstanceLock::TryTake(path);
    EXPECT_TRUE(next.IsHeld());
    EXPECT_TRUE(platform::IsRegularFile(path));
    EXPECT_EQ(testing_support::ReadFile(path), "");
}

TEST(InstanceLockTest, AProgramTheHolderStartsDoesNotKeepTheLock) {
    TempDir folder;
    const std::string path = folder / "launcher.lock";
    InstanceLock lock = InstanceLock::TryTake(path);
    ASSERT_TRUE(lock.IsHeld());
    // As the launcher starts the game host or a fresh launcher, which outlive it. The pipe
    // closes at the exec: from then on the program holds only what it inherited.
    int execed[2];
    ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
    const pid_t started = ::fork();
    if (started == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(started, 0);
    ::close(execed[1]);
    char byte = 0;
    EXPECT_EQ(::read(execed[0], &byte, 1), 0);
    ::close(execed[0]);
    lock.Release();
    EXPECT_TRUE(InstanceLock::TryTake(path).IsHeld());
    Kill(started);
}

TEST(InstanceLockTest, AFolderThatCannotHoldTheFileGivesNoLockAndNoError) {
    TempDir folder;
    EXPECT_EQ(InstanceLock::TryTake(folder / "missing/launcher.lock").GetState(),
              InstanceLock::State::Unavailable);
    EXPECT_FALSE(platform::PathExists(folder / "missing"));

    SKIP_WITHOUT_SMALL_DISKS();
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "a file left by an earlier launcher" : "no file yet");
        TempDir data;
        testing_support::SmallDisk disk(data.Path(), 1 << 20);
        if (fileThere) {
            testing_support::WriteFile(data / "launcher.lock", "4194311\n");
        }
        disk.SetReadOnly(true);
        InstanceLock lock = InstanceLock::TryTake(data / "launcher.lock");
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Unavailable);
        EXPECT_FALSE(lock.RecordAddress(XWindowId(7u)));
        EXPECT_EQ(platform::PathExists(data / "launcher.lock"), fileThere);
    }
}

}  // namespace
