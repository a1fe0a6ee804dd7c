#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

// The self-update's diagnostic log, update.log in the resource folder: UTF-16LE without a
// byte-order mark, one line per call, each ended by CR LF.

// The line that closes every run's story in the log: 21 equals signs.
inline constexpr const char* kUpdateLogSeparator = "=====================";

// The headings of the log's failure pairs (AppendFailure): a network or disk fault of the
// version check or the build's download, and a hand-off that failed unexpectedly. Spelled as
// the log has always spelled them: they are part of its format.
inline constexpr const char* kDownloadFailureHeading = "Try Download File Exception";
inline constexpr const char* kHandOffFailureHeading = "Try Commond -d Exception";

// A failure pair's reason line holds at most this many bytes of the reason.
inline constexpr std::size_t kMaxFailureReasonBytes = 255;

class UpdateLog {
public:
    explicit UpdateLog(std::string path) : m_path(std::move(path)) {}

    // Appends one dated line with message to the log, creating the file when missing (not its
    // folder). Returns 0 when the line was written, -1 when it was not.
    int AppendUpdateLog(std::string_view message) const;

    // Appends a failure pair: the line heading, then the line reason cut to its first
    // kMaxFailureReasonBytes bytes. Returns 0 when both lines were written, -1 when one was not.
    int AppendFailure(std::string_view heading, std::string_view reason) const;

private:
    std::string m_path;
};

// The text of one line for the local time `local`, without its line end:
// "%2d-%2d-%2d %2d:%2d:%2d : \tUpdateModule\t<message>" (blank-padded fields).
std::string FormatUpdateLogLine(const std::tm& local, std::string_view message);

// line as it is stored: UTF-16LE code units followed by CR LF.
std::string EncodeUpdateLogRecord(std::string_view line);
