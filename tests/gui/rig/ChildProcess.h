#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace gui_rig {

// What to start and how. Every process the rig starts gets a signal when the thread that
// started it dies (PR_SET_PDEATHSIG), so a crashed test takes its children down.
struct SpawnRequest {
    std::string program;            // a path, or a name looked up in $PATH
    std::vector<std::string> argv;  // the whole argument vector, argv[0] included
    std::vector<std::string> env;   // the whole environment, NAME=VALUE entries
    std::string workingDirectory;   // empty: the test process's
    std::string stdinPath = "/dev/null";
    int stdinFd = -1;                      // when set, used instead of stdinPath
    std::string stdoutPath = "/dev/null";  // created or truncated, written in append mode
    std::string stderrPath = "/dev/null";
    std::vector<int> keepFds;   // descriptors the program keeps under the same numbers
    int deathSignal = SIGKILL;  // 0: live on after the test process
    bool newSession = false;    // setsid(): out of the test's process group
};

// Starts the program and returns its process id. Throws std::runtime_error when the program
// cannot be found or started (the reason from execve included).
pid_t Spawn(const SpawnRequest& request);

// The program's full path: request.program itself when it holds a slash, else the first
// executable of that name in $PATH; empty when there is none.
std::string FindProgram(const std::string& program);

// Exit code of a finished child: its exit status, or 128 + the signal that ended it (the
// shell's convention). kUnknownExit when the process was reaped by someone else.
constexpr int kUnknownExit = -1;

// Collects the exit code of our child pid if it has ended. Statuses collected here are kept,
// so whichever part of the rig reaps a process first, the code is not lost. Returns nothing
// while the process runs; kUnknownExit when pid is not (or no longer) our child.
std::optional<int> TryReap(pid_t pid);

// Waits up to timeout for pid to end (our child or not) and returns TryReap's answer, or
// nothing when it is still running.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

// One entry of /proc.
struct ProcessInfo {
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = '?';                  // R, S, D, Z, ...
    unsigned long long startTime = 0;  // clock ticks after boot: tells a reused pid apart
    std::vector<std::string> argv;     // empty for zombies and kernel threads
};

std::optional<ProcessInfo> ReadProcess(pid_t pid);
std::vector<ProcessInfo> ListProcesses();

// Whether the process's environment holds exactly this NAME=VALUE entry. Unreadable
// environments (zombies, other users) hold nothing.
bool HasEnvironmentEntry(pid_t pid, const std::string& entry);

// True when no process has this pid any more, or only its zombie is left. With a start time,
// a new process that got the same pid does not count.
bool IsGone(pid_t pid, unsigned long long startTime = 0);

// Makes this process the reaper of its orphaned descendants, so processes that a program
// under test leaves behind stay visible (and reapable) as our children.
void BecomeChildSubreaper();

}  // namespace gui_rig
