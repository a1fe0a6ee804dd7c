// Raw command lines: what a spawned process receives, and which mode the real program picks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "platform/Process.h"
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
