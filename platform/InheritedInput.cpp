#include "platform/InheritedInput.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/PieceIo.h"
#include "platform/UniqueFd.h"

extern char** environ;

namespace platform {
namespace {

// The descriptor the new process finds the pipe at: the first after standard error, so that
// it is taken before the new process opens anything of its own.
constexpr int kChildDescriptor = 3;
// Descriptors the parent keeps the read end at while it starts the process: never the child's
// number, so that the copy onto it is a real one that clears close-on-exec.
constexpr int kLowestParentDescriptor = 10;

// This process's environment without variable, then variable=value.
std::vector<std::string> EnvironmentWith(const char* variable, const std::string& value) {
    const std::string prefix = std::string(variable) + "=";
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back(prefix + value);
    return entries;
}

// A pipe holding input whole, its write end closed; the read end is close-on-exec.
UniqueFd PipeHolding(std::string_view input) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    UniqueFd readEnd(::fcntl(ends[0], F_DUPFD_CLOEXEC, kLowestParentDescriptor));
    ::close(ends[0]);
    UniqueFd writeEnd(ends[1]);
    if (!readEnd) {
        return {};
    }
    // Written before the process starts, so a full pipe fails here rather than blocks.
    if (input.size() > static_cast<std::size_t>(::fcntl(writeEnd.Get(), F_GETPIPE_SZ)) &&
        ::fcntl(writeEnd.Get(), F_SETPIPE_SZ, static_cast<int>(input.size())) < 0) {
        return {};
    }
    if (::fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK) != 0 || !WriteAll(writeEnd.Get(), input) ||
        !writeEnd.Close()) {
        return {};
    }
    return readEnd;
}

// The descriptor number variable names, when it is a plain decimal one above standard error.
std::optional<int> DescriptorIn(const char* variable) {
    const char* text = std::getenv(variable);
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view digits(text);
    int fd = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (error != std::errc() || end != digits.data() + digits.size() || fd <= STDERR_FILENO) {
        return std::nullopt;
    }
    return fd;
}

// Reads fd to its end within timeout; nothing when it fails, passes limit or does not end.
std::optional<std::string> ReadToEnd(int fd, std::size_t limit, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::string bytes;
    char buffer[16 * 1024];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        const int polled =
            ::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return std::nullopt;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<pid_t> SpawnProcessWithInput(const std::string& executable,
                                           const std::string& rawLine, const char* variable,
                                           std::string_view input) {
    if (input.size() > kMaxInheritedInput) {
        errno = EMSGSIZE;
        return std::nullopt;
    }
    const UniqueFd readEnd = PipeHolding(input);
    if (!readEnd) {
        return std::nullopt;
    }
    std::vector<std::string> environment =
        EnvironmentWith(variable, std::to_string(kChildDescriptor));
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string argument = rawLine;
    char* argv[] = {argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) {
        errno = error;
        return std::nullopt;
    }
    pid_t pid = 0;
    int error = ::posix_spawn_file_actions_adddup2(&actions, readEnd.Get(), kChildDescriptor);
    if (error == 0) {
        // The pipe and the standard three only: what the engine's libraries open without
        // close-on-exec stays here (see SpawnProcess).
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions, kChildDescriptor + 1);
    }
    if (error == 0) {
        error = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, envp.data());
    }
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return pid;
}

std::optional<std::string> TakeInheritedInput(const char* variable, std::size_t limit,
                                              std::chrono::milliseconds timeout) {
    const auto fd = DescriptorIn(variable);
    ::unsetenv(variable);
    if (!fd) {
        return std::nullopt;
    }
    // Only a pipe is ours: a stale variable may name a descriptor this process opened itself
    // (its display connection, say), which must be neither read nor closed.
    struct stat status {};
    if (::fstat(*fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return std::nullopt;
    }
    const UniqueFd pipe(*fd);
    ::fcntl(pipe.Get(), F_SETFD, FD_CLOEXEC);
    return ReadToEnd(pipe.Get(), limit, timeout);
}

}  // namespace platform
