#include "platform/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {

std::string RawCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

std::string ExecutablePathFromLink(std::string link) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (link.size() > kDeleted.size() && link.ends_with(kDeleted)) {
        link.resize(link.size() - kDeleted.size());
    }
    return link;
}

std::string GetRunningExecutablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string link(buffer.data(), static_cast<std::size_t>(n));
            // A program file really named "... (deleted)" is still the one running.
            struct stat named {};
            struct stat running {};
            if (::stat(link.c_str(), &named) == 0 && ::stat("/proc/self/exe", &running) == 0 &&
                named.st_dev == running.st_dev && named.st_ino == running.st_ino) {
                return link;
            }
            return ExecutablePathFromLink(std::move(link));
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool IsRunningProgram(const std::string& path) {
    struct stat named {};
    struct stat running {};
    return ::stat(path.c_str(), &named) == 0 && ::stat("/proc/self/exe", &running) == 0 &&
           named.st_dev == running.st_dev && named.st_ino == running.st_ino;
}

std::optional<pid_t> SpawnProcess(const std::string& executable, const std::string& rawLine) {
    std::string argument = rawLine;
    char* argv[] = {argument.data(), nullptr};
    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv, environ);
        error != 0) {
        errno = error;
        return std::nullopt;
    }
    return pid;
}

}  // namespace platform
