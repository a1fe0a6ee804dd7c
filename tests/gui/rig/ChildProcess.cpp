#include "gui/rig/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "platform/UniqueFd.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

using platform::UniqueFd;

namespace gui_rig {
namespace {

// Exit statuses reaped so far, by pid: whoever reaps first records, everyone else reads.
std::mutex g_reapedMutex;
std::map<pid_t, int> g_reaped;

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return kUnknownExit;
}

// A descriptor at 3 or above, so the dup2 calls onto 0, 1 and 2 in the child never overwrite
// a source that the test process happened to get at a low number.
UniqueFd OpenHigh(const std::string& path, int flags) {
    UniqueFd opened(::open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (!opened) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    if (opened.Get() >= 3) {
        return opened;
    }
    return UniqueFd(::fcntl(opened.Get(), F_DUPFD_CLOEXEC, 3));
}

// What can be read of the file; empty when it cannot be opened. A /proc file of a process
// that ends while it is read fails half-way (ESRCH): what came before is kept.
std::string ReadWholeFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    if (!fd) {
        return bytes;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> SplitAtNul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        parts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Only async-signal-safe calls from here on: the test process may have other threads whose
// locks a forked child would inherit in whatever state they were.
[[noreturn]] void RunChild(const SpawnRequest& request, const char* path, char* const* argv,
                           char* const* envp, pid_t parent, int in, int out, int err,
                           int errorPipe) {
    auto fail = [errorPipe]() {
        const int code = errno;
        [[maybe_unused]] const ssize_t n = ::write(errorPipe, &code, sizeof code);
        ::_exit(127);
    };
    if (request.deathSignal != 0) {
        if (::prctl(PR_SET_PDEATHSIG, request.deathSignal) != 0) {
            fail();
        }
        // The parent may have died before the line above took effect.
        if (::getppid() != parent) {
            ::_exit(127);
        }
    }
    if (request.newSession) {
        ::setsid();
    }
    // Signal dispositions and the mask are inherited through exec; start from the defaults.
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            ::sigaction(sig, &defaultAction, nullptr);
        }
    }
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
        fail();
    }
    // Descriptors the test process opened without O_CLOEXEC (an X connection, a log) must not
    // leak into the program: a leaked pipe end can keep a reader waiting forever.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    for (int fd : request.keepFds) {
        if (::fcntl(fd, F_SETFD, 0) != 0) {
            fail();
        }
    }
    if (!request.workingDirectory.empty() && ::chdir(request.workingDirectory.c_str()) != 0) {
        fail();
    }
    ::execve(path, argv, envp);
    fail();
    ::_exit(127);
}

}  // namespace

std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* searchPath = std::getenv("PATH");
    std::istringstream folders(searchPath != nullptr ? searchPath : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

pid_t Spawn(const SpawnRequest& request) {
    const std::string path = FindProgram(request.program);
    if (path.empty()) {
        throw std::runtime_error("cannot find the program " + request.program);
    }
    if (request.argv.empty()) {
        throw std::runtime_error("an empty argument vector for " + request.program);
    }
    std::vector<std::string> argvCopy = request.argv;
    std::vector<std::string> envCopy = request.env;
    std::vector<char*> argv;
    for (std::string& arg : argvCopy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : envCopy) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const UniqueFd in = request.stdinFd >= 0
                            ? UniqueFd(::fcntl(request.stdinFd, F_DUPFD_CLOEXEC, 3))
                            : OpenHigh(request.stdinPath, O_RDONLY);
    const UniqueFd out = OpenHigh(request.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
    // One file for both streams shares one open file description, so lines do not overwrite
    // each other.
    const UniqueFd err =
        request.stderrPath == request.stdoutPath
            ? UniqueFd(::fcntl(out.Get(), F_DUPFD_CLOEXEC, 3))
            : OpenHigh(request.stderrPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    UniqueFd errorRead(pipeEnds[0]);
    UniqueFd errorWrite(pipeEnds[1]);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (pid == 0) {
        RunChild(request, path.c_str(), argv.data(), envp.data(), parent, in.Get(), out.Get(),
                 err.Get(), errorWrite.Get());
    }
    {
        // A pid is only reused after its reaping; an old status under it belongs to the past.
        std::lock_guard lock(g_reapedMutex);
        g_reaped.erase(pid);
    }
    errorWrite.Reset();
    int childErrno = 0;
    ssize_t n = 0;
    do {
        n = ::read(errorRead.Get(), &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(childErrno));
    }
    return pid;
}

std::optional<int> TryReap(pid_t pid) {
    std::lock_guard lock(g_reapedMutex);
    if (const auto known = g_reaped.find(pid); known != g_reaped.end()) {
        return known->second;
    }
    int status = 0;
    pid_t r = 0;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
        const int code = ExitCodeOf(status);
        g_reaped[pid] = code;
        return code;
    }
    if (r == 0) {
        return std::nullopt;
    }
    // Not our child: someone else will reap it, and only whether it still runs is known.
    if (IsGone(pid)) {
        return kUnknownExit;
    }
    return std::nullopt;
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A pidfd turns readable the moment the process ends, child of ours or not.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        if (auto code = TryReap(pid)) {
            return code;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        // Capped, so a process reparented to us after it ended is still noticed.
        const int wait = static_cast<int>(std::min<long long>(left.count(), 200));
        if (pidfd) {
            pollfd entry{pidfd.Get(), POLLIN, 0};
            ::poll(&entry, 1, wait);
        } else {
            ::usleep(static_cast<useconds_t>(std::min(wait, 20)) * 1000);
        }
    }
}

std::optional<ProcessInfo> ReadProcess(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string stat = ReadWholeFile(base + "/stat");
    // The command name in parentheses may itself hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 1));
    ProcessInfo info;
    info.pid = pid;
    std::string field;
    fields >> info.state >> info.ppid;
    // Fields 5 to 21 lie between the parent and the start time (field 22).
    for (int i = 5; i <= 21 && fields >> field; ++i) {
    }
    if (!(fields >> info.startTime)) {
        return std::nullopt;
    }
    info.argv = SplitAtNul(ReadWholeFile(base + "/cmdline"));
    return info;
}

std::vector<ProcessInfo> ListProcesses() {
    std::vector<ProcessInfo> processes;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return processes;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        if (auto info = ReadProcess(static_cast<pid_t>(pid))) {
            processes.push_back(std::move(*info));
        }
    }
    return processes;
}

bool HasEnvironmentEntry(pid_t pid, const std::string& entry) {
    const auto entries = SplitAtNul(ReadWholeFile("/proc/" + std::to_string(pid) + "/environ"));
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool IsGone(pid_t pid, unsigned long long startTime) {
    const auto info = ReadProcess(pid);
    if (!info || info->state == 'Z' || info->state == 'X') {
        return true;
    }
    return startTime != 0 && info->startTime != startTime;
}

void BecomeChildSubreaper() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace gui_rig
