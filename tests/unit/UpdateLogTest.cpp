/*
 * Tests the update log, which writes each message as a UTF-16LE line with no byte-order mark. Each
 * line is a blank-padded timestamp, the UpdateModule tag, the message, then CR LF. Wide and Narrow
 * convert between plain text and the file's bytes, so expectations can be written as ordinary
 * strings. The fixture gives each test a fresh home with its res folder. The tests check
 * formatting, appending to an existing file, a -1 result when the folder is gone, failure records,
 * and whole lines when two forked processes write at once.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "support/TestSupport.h"
#include "update/UpdateLog.h"

using testing_support::CalendarFields;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// UTF-16LE bytes of an ASCII text.
std::string Wide(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The log's text back as UTF-8 (the tests write ASCII and a few BMP characters).
std::string Narrow(const std::string& utf16) {
    std::string out;
    // Steps two bytes at a time, low byte first, and leaves out a lone trailing byte. For example,
    // unit 0xE9 is below 0x800, so it becomes 0xC0|3 = 0xC3 then 0x80|0x29 = 0xA9.
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(utf16[i]) | (static_cast<unsigned char>(utf16[i + 1]) << 8);
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

TEST(UpdateLogTest, FormatsBlankPaddedFields) {
    // Fields are padded to two places with a blank rather than a zero: month 8, day 5 and hour 7
    // show as " 8", " 5" and " 7".
    EXPECT_EQ(FormatUpdateLogLine(CalendarFields(2026, 8, 5, 7, 3, 9), "Finish Update."),
              "2026- 8- 5  7: 3: 9 : \tUpdateModule\tFinish Update.");
    // Tabs and line ends inside the message are kept as they are, without escaping.
    EXPECT_EQ(FormatUpdateLogLine(CalendarFields(2026, 12, 31, 23, 59, 58), "a\tb\r\nc"),
              "2026-12-31 23:59:58 : \tUpdateModule\ta\tb\r\nc");

    EXPECT_EQ(EncodeUpdateLogRecord("=="), Wide("==\r\n"));
    // The two characters become four bytes, two per code unit, followed by CR and LF, each with a
    // zero high byte.
    EXPECT_EQ(EncodeUpdateLogRecord("更新"), std::string("\xf4\x66\xb0\x65\r\0\n\0", 8));
}

class UpdateLogFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::MakeFolder(m_home / "res")); }

    TempDir m_home;
    const std::string m_path = m_home / "res/update.log";
    const UpdateLog m_log{m_path};
};

TEST_F(UpdateLogFileTest, CreatesThenOnlyAppends) {
    const std::string& log = m_path;
    // A result of 0 means the line was written. The first append creates the file, since only the
    // folder exists.
    ASSERT_EQ(m_log.AppendUpdateLog("Finish Update."), 0);
    ASSERT_EQ(m_log.AppendUpdateLog("Server response check version msg:0\tx\r\ny"), 0);
    const std::string bytes = ReadFile(log);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_NE(bytes.substr(0, 2), "\xff\xfe") << "no byte-order mark";
    const std::regex line(
        "[0-9]{4}-[ 1][0-9]-[ 1-3][0-9] [ 12][0-9]:[ 1-5][0-9]:[ 1-5][0-9] : \tUpdateModule\t");
    const std::string text = Narrow(bytes);
    const auto first = text.find("\r\n");
    EXPECT_TRUE(std::regex_search(text.substr(0, first), line)) << text;
    // first - 14 backs up over the 14 characters of the message, so the check covers the message
    // and its line end.
    EXPECT_EQ(text.substr(first - 14, 16), "Finish Update.\r\n");
    // The message is 40 characters including its own CR LF, and the record's CR LF makes 42.
    EXPECT_EQ(text.substr(text.size() - 42), "Server response check version msg:0\tx\r\ny\r\n");

    // an existing file is never truncated by the writer
    WriteFile(log, Wide("older line\r\n"));
    ASSERT_EQ(m_log.AppendUpdateLog("Update success.Current Version:1.0.0.9"), 0);
    EXPECT_EQ(Narrow(ReadFile(log)).substr(0, 12), "older line\r\n");
    // 12 + 36 skips the 12-character older line and the 36-character prefix of timestamp and tag.
    EXPECT_EQ(Narrow(ReadFile(log)).substr(12 + 36), "Update success.Current Version:1.0.0.9\r\n");
}

TEST_F(UpdateLogFileTest, ReportsALineItCouldNotWrite) {
    RunCommand("rm -rf " + ShellQuote(m_home / "res"));
    // With res removed the append returns -1 instead of recreating the folder.
    EXPECT_EQ(m_log.AppendUpdateLog("lost"), -1);
    EXPECT_FALSE(platform::PathExists(m_home / "res")) << "the log creates no folder";
}

TEST_F(UpdateLogFileTest, AFailureIsItsHeadingThenItsReasonCutTo255Bytes) {
    // The reason is 260 bytes, so the cut at 255 keeps the r's plus "01234".
    const std::string reason = std::string(250, 'r') + "0123456789";
    ASSERT_EQ(m_log.AppendFailure(kDownloadFailureHeading, reason), 0);
    ASSERT_EQ(m_log.AppendFailure(kHandOffFailureHeading, "Connection refused"), 0);
    EXPECT_EQ(testing_support::UpdateLogMessages(m_path),
              (std::vector<std::string>{"Try Download File Exception", reason.substr(0, 255),
                                        "Try Commond -d Exception", "Connection refused"}));

    RunCommand("rm -rf " + ShellQuote(m_home / "res"));
    EXPECT_EQ(m_log.AppendFailure(kDownloadFailureHeading, "lost"), -1);
}

TEST_F(UpdateLogFileTest, LinesOfTwoProcessesNeverInterleave) {
    constexpr int kLines = 400;
    const std::string padding(300, 'p');  // long lines make a torn write likely if one happened
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // Each child appends its 400 lines and ends with _exit, so gtest's teardown and static
        // destructors do not run in the child.
        if (children[c] == 0) {
            for (int i = 0; i < kLines; ++i) {
                m_log.AppendUpdateLog("writer" + std::to_string(c) + " " + padding + " end");
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    const std::string text = Narrow(ReadFile(m_path));
    // A line matches only if one writer's text arrived whole. Bytes from both writers in one line
    // fail the match.
    const std::regex whole("[0-9 :-]+ : \tUpdateModule\twriter[01] p{300} end");
    int count = 0;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), whole)) << "line " << count;
        start = end + 2;
        ++count;
    }
    // 800 lines in all shows that no line was lost either.
    EXPECT_EQ(count, 2 * kLines);
}

}  // namespace
