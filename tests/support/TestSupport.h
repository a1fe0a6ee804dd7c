#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when this goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& Path() const { return m_path; }
    // Path() + "/" + relative
    std::string operator/(std::string_view relative) const;

private:
    std::string m_path;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output (and standard error when asked for)
};
// Runs command through /bin/sh and collects its standard output.
CommandResult RunCommand(const std::string& command);

// text quoted for /bin/sh.
std::string ShellQuote(std::string_view text);

// The "version" of a program's package-metadata note, as readelf shows it; empty when none.
std::string VersionNoteOf(const std::string& program);

// The messages of an update log (UTF-16LE records "<time> : \tUpdateModule\t<text>" ended by
// CR LF, read with iconv), oldest first; empty when there is no log.
std::vector<std::string> UpdateLogMessages(const std::string& path);

// Calendar fields as std::tm holds them (month 1 to 12 here).
std::tm CalendarFields(int year, int month, int day, int hour, int minute, int second);

// The test process's own home and data folder, as its main() set them up.
std::string HomeFolder();
std::string DataHome();

// Sets an environment variable for the life of this object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace testing_support
