/*
 * Shared helpers for the tests. TempDir creates a temporary folder and removes the whole tree when
 * it goes away. WriteFile and ReadFile throw on failure. RunCommand runs a shell command and
 * captures its standard output and exit code; VersionNoteOf and UpdateLogMessages build on it,
 * quoting their paths with ShellQuote. ScopedEnv sets or unsets one environment variable and
 * restores it afterwards.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// Uses TMPDIR only when it is set and non-empty, otherwise /tmp; mkdtemp fills in the XXXXXX
// inside the string's own buffer.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvenna-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

// Errors are collected in one ignored error_code, so the destructor never throws; anything it
// cannot delete is simply left behind.
TempDir::~TempDir() {
    std::error_code ignored;
    // Read-only files and folders must not keep the tree from going.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // Walking top-down, each folder gets owner rwx before the iterator steps into it, so folders
    // that were unreadable can still be walked and emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped because changing permissions follows the link and would alter its
        // target, which may lie outside the tree.
        if (!it->is_symlink()) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(m_path, ignored);
}

// Joins with a bare "/" and does no normalisation: "a/b" becomes PATH/a/b.
std::string TempDir::operator/(std::string_view relative) const {
    return m_path + "/" + std::string(relative);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One stream-state check covers both a failed open and a failed write.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Goes through popen, so the command runs under /bin/sh and only its standard output is captured.
// If popen fails, the result is returned untouched, and a child killed by a signal gives exitCode
// -1.
CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Takes the first "version":"…" value in the readelf -n notes. If the closing quote is missing,
// find returns npos and substr keeps the rest of the text.
std::string VersionNoteOf(const std::string& program) {
    const std::string notes =
        RunCommand("readelf -n " + ShellQuote(program) + " 2>/dev/null").output;
    const std::string key = "\"version\":\"";
    const auto at = notes.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + key.size();
    return notes.substr(start, notes.find('"', start) - start);
}

// Converts the UTF-16LE log with iconv, splits it on CRLF, and keeps for each line the text after
// the first "\tUpdateModule\t", or the whole line. "a\r\n" gives {"a"}, but "a\r\n\r\n" gives
// {"a", ""}.
std::vector<std::string> UpdateLogMessages(const std::string& path) {
    const std::string text =
        RunCommand("iconv -f UTF-16LE -t UTF-8 " + ShellQuote(path) + " 2>/dev/null").output;
    std::vector<std::string> messages;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        const std::string_view tag = "\tUpdateModule\t";
        const auto at = line.find(tag);
        messages.emplace_back(at == std::string_view::npos ? line : line.substr(at + tag.size()));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    return messages;
}

// Closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Shifts the year by 1900 and makes the month 0-based (month 1 gives tm_mon 0); all other fields
// stay zero.
std::tm CalendarFields(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return fields;
}

// Returns "" both when HOME is unset and when it is set to empty.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

std::string DataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return data != nullptr ? data : "";
}

// Records whether the variable existed, and its old value, before changing it; a null value unsets
// the variable.
ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

// Puts the old value back, or unsets the variable if it did not exist before.
ScopedEnv::~ScopedEnv() {
    if (m_had) {
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace testing_support
