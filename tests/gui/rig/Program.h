#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace gui_rig {

using namespace std::chrono_literals;

// Which captured stream to look at.
enum class Stream { Stdout, Stderr, Both };

// A position in a program's captured output: lines before it are left out of a search.
struct OutputMark {
    std::size_t stdoutBytes = 0;
    std::size_t stderrBytes = 0;
};

// A program started (or adopted) by a GuiSession. The session owns it and ends it, with
// everything it started, when the session ends; the reference stays valid until then.
class Program {
public:
    Program(pid_t pid, std::vector<std::string> argv, std::string stdoutPath,
            std::string stderrPath);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    const std::vector<std::string>& Argv() const { return m_argv; }
    const std::string& StdoutPath() const { return m_stdoutPath; }
    const std::string& StderrPath() const { return m_stderrPath; }

    // Everything captured so far (empty for a stream the rig did not capture).
    std::string Stdout() const;
    std::string Stderr() const;
    // The current end of the captured output, for searches that must only see what follows.
    OutputMark Mark() const;

    // Waits up to timeout for the program to end and returns its exit code (128 + signal when
    // a signal ended it; kUnknownExit when it was not our child and someone else reaped it), or
    // nothing while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = 30s);
    bool IsRunning();

    // Waits up to timeout for a complete line (or, once the program has ended, its last
    // unterminated line) that pattern matches somewhere (std::regex_search), at or after since,
    // and returns it; nothing when none appeared in time.
    std::optional<std::string> WaitForLine(const std::regex& pattern,
                                           std::chrono::milliseconds timeout = 30s,
                                           Stream stream = Stream::Both, OutputMark since = {});
    // The matching line, if one is there now.
    std::optional<std::string> FindLine(const std::regex& pattern, Stream stream = Stream::Both,
                                        OutputMark since = {});

    // Sends sig to the program alone (not to what it started).
    void Signal(int sig);

private:
    std::optional<std::string> FindLineIn(const std::string& path, std::size_t from,
                                          const std::regex& pattern, bool ended) const;

    pid_t m_pid;
    std::vector<std::string> m_argv;
    std::string m_stdoutPath;
    std::string m_stderrPath;
    std::optional<int> m_exitCode;
};

}  // namespace gui_rig
