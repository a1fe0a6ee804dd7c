#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <utility>

// The self-update's diagnostic log, update.log in the resource folder: UTF-16LE without a
// byte-order mark, one line per call, each ended by CR LF.

// The line that closes every run's story in the log: 21 equals signs.
inline constexpr const char* kUpdateLogSeparator = "=====================";

class UpdateLog {
public:
    explicit UpdateLog(std::string path) : m_path(std::move(path)) {}

    // Appends one dated line with message to the log, creating the file when missing (not its
    // folder). Returns 0 when the line was written, -1 when it was not.
    int AppendUpdateLog(std::string_view message) const;

private:
    std::string m_path;
};

// The text of one line for the local time `local`, without its line end:
// "%2d-%2d-%2d %2d:%2d:%2d : \tUpdateModule\t<message>" (blank-padded fields).
std::string FormatUpdateLogLine(const std::tm& local, std::string_view message);

// line as it is stored: UTF-16LE code units followed by CR LF.
std::string EncodeUpdateLogRecord(std::string_view line);
