// The receiving end of bytes handed to a started process: only a pipe is read, never waited on
// for long, and neither it nor its variable outlives the call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/InheritedInput.h"
#include "platform/UniqueFd.h"
#include "support/TestSupport.h"

using platform::TakeInheritedInput;
using platform::UniqueFd;
using namespace std::chrono_literals;

namespace {

constexpr const char* kVariable = "ORVENNA_TEST_INPUT_FD";

// The read end is the call's to close.
struct Pipe {
    int read = -1;
    UniqueFd write;
};

Pipe MakePipe() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return {ends[0], UniqueFd(ends[1])};
}

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

void Name(int fd) {
    ::setenv(kVariable, std::to_string(fd).c_str(), 1);
}

TEST(InheritedInputTest, APipeIsReadToItsEndThenClosedAndItsVariableRemoved) {
    Pipe pipe = MakePipe();
    // More than the pipe holds, with NUL bytes in it: the first part waits in the pipe, the
    // rest comes from another process while the call reads.
    constexpr std::size_t kFirst = 64 * 1024;
    std::string sent(100 * 1024, 'x');
    sent[10] = '\0';
    sent.back() = 'z';
    ASSERT_EQ(::write(pipe.write.Get(), sent.data(), kFirst), static_cast<ssize_t>(kFirst));
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const bool ok = ::write(pipe.write.Get(), sent.data() + kFirst, sent.size() - kFirst) ==
                        static_cast<ssize_t>(sent.size() - kFirst);
        ::_exit(ok ? 0 : 1);
    }
    pipe.write.Reset();
    const int fd = pipe.read;
    Name(fd);
    const auto got = TakeInheritedInput(kVariable, 1 << 20, 10s);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, sent);
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    EXPECT_FALSE(IsOpen(fd));
}

TEST(InheritedInputTest, AnEmptyPipeGivesNoBytesRatherThanNothing) {
    Pipe pipe = MakePipe();
    pipe.write.Reset();
    Name(pipe.read);
    const auto got = TakeInheritedInput(kVariable, 16, 10s);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
}

TEST(InheritedInputTest, MoreThanTheLimitGivesNothing) {
    Pipe pipe = MakePipe();
    ASSERT_EQ(::write(pipe.write.Get(), "12345", 5), 5);
    pipe.write.Reset();
    const int fd = pipe.read;
    Name(fd);
    EXPECT_FALSE(TakeInheritedInput(kVariable, 4, 10s));
    EXPECT_FALSE(IsOpen(fd));
}

TEST(InheritedInputTest, APipeThatDoesNotEndIsGivenUpAfterTheTimeout) {
    Pipe pipe = MakePipe();
    ASSERT_EQ(::write(pipe.write.Get(), "half", 4), 4);
    const int fd = pipe.read;
    Name(fd);
    // The writer stays open: without the timeout the call would never return.
    EXPECT_FALSE(TakeInheritedInput(kVariable, 1024, 100ms));
    EXPECT_FALSE(IsOpen(fd));
}

TEST(InheritedInputTest, AVariableThatNamesNoPipeLeavesEverythingAsItIs) {
    testing_support::TempDir dir;
    const std::string file = dir.Path() + "/plain";
    testing_support::WriteFile(file, "not a pipe");
    const UniqueFd plain(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(plain);
    const std::string texts[] = {
        std::to_string(plain.Get()),  // a file this process opened itself
        "0",
        "2",
        "-3",
        "",
        "3x",
        " 7",
        "99999999999",
        "1000000",  // none, or not a number
    };
    for (const std::string& text : texts) {
        ::setenv(kVariable, text.c_str(), 1);
        EXPECT_FALSE(TakeInheritedInput(kVariable, 1024, 10s)) << text;
        EXPECT_EQ(std::getenv(kVariable), nullptr) << text;
    }
    EXPECT_TRUE(IsOpen(plain.Get()));
    EXPECT_TRUE(IsOpen(STDERR_FILENO));
    ::unsetenv(kVariable);
    EXPECT_FALSE(TakeInheritedInput(kVariable, 1024, 10s));
}

}  // namespace
