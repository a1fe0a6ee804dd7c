// Raw command lines: what a spawned process receives, and which mode the real program picks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/InheritedInput.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

namespace {

TEST(SpawnProcessTest, DeliversTheRawLineAsTheOnlyArgument) {
    TempDir dir;
    const std::string out = dir / "argv";
    testing_support::ScopedEnv env("ARGV_PROBE_OUT", out.c_str());
    for (const std::string line :
         {"-d /home/u/.local/share/plexo/qv/orvenna", "-u /path with blanks/orvenna",
          "\"/opt/or venna\" -frameWnd=4194307 -gameurl=http://h/play_gamecode?a=1&svname=%E4 x",
          "中文 'quotes' $HOME `x` ;|&", ""}) {
        SCOPED_TRACE(line);
        const auto pid = platform::SpawnProcess(ARGV_PROBE, line);
        ASSERT_TRUE(pid);
        int status = 0;
        ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ReadFile(out), line + '\0');
    }
    EXPECT_FALSE(platform::SpawnProcess(dir / "no-such-program", "x"));
}

TEST(SpawnProcessTest, OnlyTheStandardDescriptorsAndTheHandedPipeReachTheNewProcess) {
    TempDir dir;
    testing_support::ScopedEnv out("ARGV_PROBE_OUT", (dir / "argv").c_str());
    testing_support::ScopedEnv fds("ARGV_PROBE_FDS", (dir / "fds").c_str());
    // As the web engine's libraries open their files: without close-on-exec, and above the
    // number the handed pipe takes in the new process.
    std::vector<platform::UniqueFd> open;
    for (int i = 0; i < 3; ++i) {
        open.emplace_back(::open("/dev/null", O_RDONLY));
        ASSERT_TRUE(open.back());
    }
    ASSERT_GT(open.back().Get(), 3);
    const struct {
        const char* what;
        std::function<std::optional<pid_t>()> spawn;
        std::string inherited;
    } cases[] = {
        {"plain", [] { return platform::SpawnProcess(ARGV_PROBE, "x"); }, ""},
        {"with input",
         [] {
             return platform::SpawnProcessWithInput(ARGV_PROBE, "x", "ORVENNA_TEST_HANDED_FD",
                                                    "input");
         },
         "3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pid = c.spawn();
        ASSERT_TRUE(pid);
        int status = 0;
        ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ReadFile(dir / "fds"), c.inherited);
    }
}

// Runs the probe with input handed over; what it wrote.
std::string HandOver(const std::string& out, std::string_view input) {
    const auto pid = platform::SpawnProcessWithInput(INHERITED_INPUT_PROBE, out,
                                                     "ORVENNA_TEST_HANDED_FD", input);
    EXPECT_TRUE(pid);
    int status = 0;
    EXPECT_EQ(pid ? ::waitpid(*pid, &status, 0) : -1, pid.value_or(0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return ReadFile(out);
}

TEST(SpawnProcessTest, HandsInputOverAPipeThatEndsAndNothingElse) {
    TempDir dir;
    const std::string out = dir / "taken";
    testing_support::ScopedEnv variable("INHERITED_INPUT_VARIABLE", "ORVENNA_TEST_HANDED_FD");
    // A stale value of the variable in this process's environment is not what the child gets.
    testing_support::ScopedEnv stale("ORVENNA_TEST_HANDED_FD", "1");
    std::string large(300 * 1024, 's');  // more than a pipe holds by default
    large[7] = '\0';
    for (const std::string& input : {std::string("qvcookies 1\nc..."), std::string(), large}) {
        SCOPED_TRACE(input.size());
        // Taken whole (the pipe ended: no write end leaked into the child), the variable gone
        // and the pipe closed once taken; the command line is the raw line alone.
        EXPECT_EQ(HandOver(out, input), "taken00\n" + input);
    }
    // What a pipe cannot take at once is refused before anything starts.
    EXPECT_FALSE(
        platform::SpawnProcessWithInput(INHERITED_INPUT_PROBE, out, "ORVENNA_TEST_HANDED_FD",
                                        std::string(platform::kMaxInheritedInput + 1, 'x')));
    EXPECT_FALSE(platform::SpawnProcessWithInput(dir / "no-such-program", out,
                                                 "ORVENNA_TEST_HANDED_FD", "x"));
}

TEST(SpawnProcessTest, AProcessStartedWithoutInputTakesNone) {
    TempDir dir;
    const std::string out = dir / "taken";
    testing_support::ScopedEnv variable("INHERITED_INPUT_VARIABLE", "ORVENNA_TEST_HANDED_FD");
    // A stale variable naming standard output: neither read nor closed.
    testing_support::ScopedEnv stale("ORVENNA_TEST_HANDED_FD", "1");
    const auto pid = platform::SpawnProcess(INHERITED_INPUT_PROBE, out);
    ASSERT_TRUE(pid);
    int status = 0;
    ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
    EXPECT_EQ(ReadFile(out), "none01\n");
}

TEST(SpawnProcessTest, RawCommandLineJoinsTheArguments) {
    const char* argv[] = {"/p/orvenna", "-frameWnd=5", "-gameurl=http://h/a", "b"};
    EXPECT_EQ(platform::RawCommandLine(4, argv), "/p/orvenna -frameWnd=5 -gameurl=http://h/a b");
    const char* single[] = {"-u /p/orvenna"};
    EXPECT_EQ(platform::RawCommandLine(1, single), "-u /p/orvenna");
}

// Runs the real program with argv = {rawLine} and no display, and returns its debug lines.
std::string ModeLine(const std::string& rawLine) {
    TempDir home;
    const std::string command =
        "cd " + ShellQuote(home.Path()) +
        " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + ShellQuote(home.Path()) +
        " XDG_DATA_HOME=" + ShellQuote(home / "data") +
        " G_MESSAGES_DEBUG=Orvenna bash -c 'exec -a \"$0\" \"$1\"' " + ShellQuote(rawLine) + " " +
        ShellQuote(ORVENNA_EXE) + " 2>&1 >/dev/null";
    const std::string output = RunCommand(command).output;
    const auto at = output.find("startup mode: ");
    if (at == std::string::npos) {
        return output;
    }
    return output.substr(at + 14, output.find('\n', at) - at - 14);
}

TEST(StartupModeProcessTest, TheRealProgramPicksTheModeOfItsRawLine) {
    EXPECT_EQ(ModeLine("/opt/orvenna 1"), "normal");
    EXPECT_EQ(ModeLine("-d"), "normal");
    EXPECT_EQ(ModeLine("-d /nowhere/orvenna -u"), "update hand-off");
    EXPECT_EQ(ModeLine("\"/opt/orvenna\" -frameWnd=7 -gameurl=http://h/?q=-u"),
              "uninstall confirmation");
    EXPECT_EQ(ModeLine("-u /nowhere/orvenna"), "uninstall proper");
    EXPECT_EQ(ModeLine("\"/opt/orvenna\" -frameWnd=-7 -gameurl=http://h/a b"),
              "game host, frameWnd=-7 gameurl=http://h/a b");
    EXPECT_EQ(ModeLine("\"/opt/orvenna\" -frameWnd=0 -gameurl=http://h/a"), "normal");
}

}  // namespace
