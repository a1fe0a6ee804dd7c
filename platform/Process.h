#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The raw command line of this process: its argument vector joined with single blanks.
// A start from a shell gives e.g. "/path/orvenna 1"; a process this program started in
// another mode receives its whole command line as its only argument (see SpawnProcess).
std::string RawCommandLine(int argc, const char* const* argv);

// Overwrites with blanks, in place, the raw command line from byte offset on (argv is main's
// own vector; offset counts in RawCommandLine(argc, argv)), so that the process's command line
// as every local user sees it (/proc/<pid>/cmdline, ps) no longer holds that part; the
// strings of argv change with it, so read them first. The line keeps its length and its shape
// of one or more strings. Leaves everything as it is when the strings do not lie one after
// another, as the kernel lays them out.
void BlankCommandLineFrom(int argc, char** argv, std::size_t offset);

// The full path of the running executable. When its file has been replaced or deleted since
// the process started, the path it had (which now names the replacement, if any).
std::string GetRunningExecutablePath();

// Whether path names the very file this process runs from (the same device and inode),
// however it is spelt and whatever the running file is called now. False when either cannot
// be looked at.
bool IsRunningProgram(const std::string& path);

// The path that the kernel's link to a running executable names: link without the
// " (deleted)" the kernel adds once the file is no longer in its folder.
std::string ExecutablePathFromLink(std::string link);

// Starts executable with rawLine as its one and only argument vector element, so that the
// new process's raw command line is exactly rawLine. No shell is involved; the environment
// and the current folder are this process's; of its descriptors only standard input, output
// and error go to the new process, close-on-exec or not. Returns the process id, or nothing (errno
// set) when the process could not be started.
std::optional<pid_t> SpawnProcess(const std::string& executable, const std::string& rawLine);

}  // namespace platform
