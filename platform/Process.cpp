#include "platform/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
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

void BlankCommandLineFrom(int argc, char** argv, std::size_t offset) {
    if (argc <= 0) {
        return;
    }
    // The kernel shows the bytes from the first string's start to the last one's end; the
    // raw line's blanks between strings are their terminators there.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != argv[i - 1] + std::char_traits<char>::length(argv[i - 1]) + 1) {
            return;
        }
    }
    char* const start = argv[0];
    char* const end = argv[argc - 1] + std::char_traits<char>::length(argv[argc - 1]);
    for (char* p = start + std::min<std::size_t>(offset, end - start); p < end; ++p) {
        // Terminators stay: the strings keep their number, each only blanked.
        if (*p != '\0') {
            *p = ' ';
        }
    }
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
    posix_spawn_file_actions_t actions;
    if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) {
        errno = error;
        return std::nullopt;
    }
    // The web engine and the libraries under it open files without close-on-exec (the
    // memory figures it polls, /dev/urandom); a launcher that starts the next one would hand
    // them down, and each server re-selection would add its own to the pile.
    pid_t pid = 0;
    int error = ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (error == 0) {
        error = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, environ);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return pid;
}

}  // namespace platform
