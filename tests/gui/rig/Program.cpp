/*
 * Tracks one started process by pid and finds what it wrote by reading its captured stdout and
 * stderr files, which are re-read from a byte offset on every search. An OutputMark taken with
 * Mark before an action holds the two file sizes, so a later FindLine or WaitForLine given that
 * mark only sees output written after it. WaitForLine polls FindLine through WaitUntil. The exit
 * code is stored in m_exitCode by the first successful wait, and IsRunning and Signal both go
 * through WaitExit, so once an exit is recorded no signal is sent.
 */
#include "gui/rig/Program.h"

#include <csignal>
#include <fstream>
#include <iterator>

#include "gui/rig/ChildProcess.h"
#include "gui/rig/WaitUntil.h"

namespace gui_rig {
namespace {

// The bytes of path from offset on; nothing for a missing file.
std::string ReadFrom(const std::string& path, std::size_t offset) {
    // An empty path stands for a stream that was not captured, so it reads as no output without
    // touching the file system.
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    // A seek that fails leaves the stream failed, and that is reported as no output rather than as
    // a partial read.
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) {
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening at the end makes tellg the file size. A missing path or an unopenable file counts as 0,
// so a mark taken then covers the whole stream later.
std::size_t SizeOf(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

}  // namespace

Program::Program(pid_t pid, std::vector<std::string> argv, std::string stdoutPath,
                 std::string stderrPath)
    : m_pid(pid),
      m_argv(std::move(argv)),
      m_stdoutPath(std::move(stdoutPath)),
      m_stderrPath(std::move(stderrPath)) {}

std::string Program::Stdout() const {
    return ReadFrom(m_stdoutPath, 0);
}

std::string Program::Stderr() const {
    return ReadFrom(m_stderrPath, 0);
}

OutputMark Program::Mark() const {
    return OutputMark{SizeOf(m_stdoutPath), SizeOf(m_stderrPath)};
}

std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
    // Only the first reaped result is kept. Later calls return it without waiting, because the pid
    // cannot be waited on a second time.
    if (!m_exitCode) {
        m_exitCode = WaitForExit(m_pid, timeout);
    }
    return m_exitCode;
}

bool Program::IsRunning() {
    // A zero timeout makes this a single non-blocking look, and that look may itself record the
    // exit code.
    return !WaitExit(0ms);
}

std::optional<std::string> Program::FindLineIn(const std::string& path, std::size_t from,
                                               const std::regex& pattern, bool ended) const {
    // Lines split on '\n' with a trailing '\r' removed. For text "ok\r\nrea" with ended false,
    // "ok" is tested and "rea" is left for a later call. With ended true, "rea" is tested as well.
    const std::string text = ReadFrom(path, from);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos && !ended) {
            // A line still being written may match only once it is complete.
            break;
        }
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (std::regex_search(line, pattern)) {
            return line;
        }
        // When stop is text.size(), this moves start past the end and the loop ends.
        start = stop + 1;
    }
    return std::nullopt;
}

std::optional<std::string> Program::FindLine(const std::regex& pattern, Stream stream,
                                             OutputMark since) {
    // This is checked before the files are read. A program that had ended by then has written all
    // it will, so its unterminated last line can be treated as final.
    const bool ended = !IsRunning();
    // With Stream::Both, stdout is searched first, so a stdout match wins even over a stderr line
    // that was written earlier.
    if (stream != Stream::Stderr) {
        if (auto line = FindLineIn(m_stdoutPath, since.stdoutBytes, pattern, ended)) {
            return line;
        }
    }
    if (stream != Stream::Stdout) {
        return FindLineIn(m_stderrPath, since.stderrBytes, pattern, ended);
    }
    return std::nullopt;
}

std::optional<std::string> Program::WaitForLine(const std::regex& pattern,
                                                std::chrono::milliseconds timeout, Stream stream,
                                                OutputMark since) {
    std::optional<std::string> found;
    // The lambda keeps the latest search result in found, so whatever the last look saw is
    // returned, nothing on timeout.
    WaitUntil([&] { return (found = FindLine(pattern, stream, since)).has_value(); }, timeout,
              20ms);
    return found;
}

void Program::Signal(int sig) {
    // After the reaping the pid may already belong to somebody else.
    if (IsRunning()) {
        ::kill(m_pid, sig);
    }
}

}  // namespace gui_rig
