#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Bytes a process hands to a process it starts, over a pipe the new process inherits: only the
// two processes (and the user's debugger) can read them, nothing of them goes through a
// command line, the environment or a file, and the pipe goes with the processes. The
// environment tells the new process only the pipe's descriptor number.

namespace platform {

// The most a pipe takes at once without a privilege (Linux's default pipe-max-size).
inline constexpr std::size_t kMaxInheritedInput = 1024 * 1024;

// Starts executable as SpawnProcess does (rawLine as the only argument), with input waiting
// whole in a pipe whose read end the new process inherits and whose descriptor number is the
// value of its environment variable variable; the pipe ends after input. Besides the pipe
// only standard input, output and error go to the new process. Nothing (errno set)
// when input is larger than kMaxInheritedInput or the pipe or the process could not be made.
std::optional<pid_t> SpawnProcessWithInput(const std::string& executable,
                                           const std::string& rawLine, const char* variable,
                                           std::string_view input);

// In the new process: the bytes the parent handed over, read to the pipe's end. The variable
// is removed and the pipe closed whatever happens, so that processes this one starts inherit
// neither. Nothing when the variable is missing or names no inherited pipe, when more than
// limit bytes come, or when the pipe has not ended within timeout (a writer that went on
// holding it).
std::optional<std::string> TakeInheritedInput(const char* variable, std::size_t limit,
                                              std::chrono::milliseconds timeout);

}  // namespace platform
