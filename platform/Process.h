#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The raw command line of this process: its argument vector joined with single blanks.
// A start from a shell gives e.g. "/path/orvenna 1"; a process this program started in
// another mode receives its whole command line as its only argument (see SpawnProcess).
std::string RawCommandLine(int argc, const char* const* argv);

// The full path of the running executable.
std::string GetRunningExecutablePath();

// Starts executable with rawLine as its one and only argument vector element, so that the
// new process's raw command line is exactly rawLine. No shell is involved; the environment
// and the current folder are this process's. Returns the process id, or nothing when the
// process could not be started.
std::optional<pid_t> SpawnProcess(const std::string& executable, const std::string& rawLine);

}  // namespace platform
