/*
 * Builds dated update-log lines, encodes them as UTF-16LE ended by CR LF, and appends them to the
 * file at m_path; AppendFailure writes a heading line and then a shortened reason line.
 */
#include "update/UpdateLog.h"

#include <cstdio>

#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

std::string FormatUpdateLogLine(const std::tm& local, std::string_view message) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%2d-%2d-%2d %2d:%2d:%2d : \t", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = stamp;
    line += "UpdateModule\t";
    line += message;
    return line;
}

std::string EncodeUpdateLogRecord(std::string_view line) {
    // The CR LF is converted too, so it is stored as UTF-16LE units like the rest of the line.
    return platform::Utf8ToUtf16Le(line) + platform::Utf8ToUtf16Le("\r\n");
}

int UpdateLog::AppendUpdateLog(std::string_view message) const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        local = std::tm{};  // a clock outside the calendar: all fields zero
    }
    const std::string record = EncodeUpdateLogRecord(FormatUpdateLogLine(local, message));
    return platform::AppendToFile(m_path, record) ? 0 : -1;
}

int UpdateLog::AppendFailure(std::string_view heading, std::string_view reason) const {
    // Both lines are attempted even when the first one fails; the result is -1 if either was not
    // written.
    const int headingWritten = AppendUpdateLog(heading);
    const int reasonWritten = AppendUpdateLog(reason.substr(0, kMaxFailureReasonBytes));
    return headingWritten == 0 && reasonWritten == 0 ? 0 : -1;
}
