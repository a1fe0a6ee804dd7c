// The game host on its own, in a stand-in for the launcher's holding area (message_probe
// socket): its end when that window goes, its traces of link clicks, and what it shows of the
// game address to other users.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "gui/EngineProcesses.h"
#include "gui/HostFrame.h"
#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using engine_processes::WebProcessesBelow;
using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::Stream;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using host_frame::Frame;
using host_frame::StartFrame;
using host_frame::StartHost;
using host_frame::WaitForAttach;
using namespace std::chrono_literals;

namespace {

constexpr Rgba kPageColour{0xE0, 0xA0, 0x20};
constexpr const char* kTrace = "单击事件:";

// Serves folder on loopback; returns the base address "http://127.0.0.1:PORT/".
std::string ServeFolder(GuiSession& session, const std::string& folder, Program** server) {
    *server = &session.Launch(
        "python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
    const auto line = (*server)->WaitForLine(std::regex("port [0-9]+"), 30s, Stream::Stdout);
    EXPECT_TRUE(line) << (*server)->Stderr();
    std::smatch port;
    if (!line || !std::regex_search(*line, port, std::regex("port ([0-9]+)"))) {
        return {};
    }
    return "http://127.0.0.1:" + port[1].str() + "/";
}

// An absolutely placed block, in page pixels.
std::string Box(int x, int y, int width, int height) {
    return "position:absolute;display:block;left:" + std::to_string(x) +
           "px;top:" + std::to_string(y) + "px;width:" + std::to_string(width) +
           "px;height:" + std::to_string(height) + "px;border:0;margin:0";
}

// Every link trace in output, each as the host wrote it: from its text up to the line feed the
// debug output adds after each record. A trace that ends in its own line feed is followed by
// that one at once; any other runs on into the records after it and matches nothing.
std::vector<std::string> Traces(const std::string& output) {
    std::vector<std::string> traces;
    for (auto at = output.find(kTrace); at != std::string::npos; at = output.find(kTrace, at + 1)) {
        const auto end = output.find("\n\n", at);
        traces.push_back(end == std::string::npos ? output.substr(at)
                                                  : output.substr(at, end + 1 - at));
    }
    return traces;
}

TEST(GameHostTest, TheHostEndsWithinThreeSecondsOfItsFrameEvenWithItsMainThreadHung) {
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "main thread hung" : "main thread well");
        GuiSession session;
        Frame frame = StartFrame(session);
        ASSERT_NE(frame.socket, 0u);
        Program& host =
            session.Launch(GAME_HOST_PROBE, {std::to_string(frame.socket), "about:blank"});
        ASSERT_TRUE(WaitForAttach(frame)) << host.Stderr();
        if (hung) {
            host.Signal(SIGUSR2);
            ASSERT_TRUE(host.WaitForLine(std::regex("^hanging$"), 30s, Stream::Stdout))
                << host.Stderr();
        }

        frame.program->Signal(SIGKILL);
        ASSERT_EQ(frame.program->WaitExit(), 128 + SIGKILL);
        EXPECT_EQ(host.WaitExit(3s), 0) << host.Stderr();
        // A hung main thread never got to the close: the watch's own thread ended the host.
        EXPECT_EQ(host.FindLine(std::regex("game host closing")).has_value(), !hung)
            << host.Stderr();
    }
}

TEST(GameHostTest, AClickInsideALinkTracesItsAddressExactlyAndNothingElseIsTraced) {
    GuiSession session;
    const std::string folder = session.WorkDir() + "/site";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(folder));
    // The page keeps every click from navigating, so one page takes them all.
    const std::string pixel =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNQaHAAAA"
        "GkAOGt06eBAAAAAElFTkSuQmCC";
    testing_support::WriteFile(
        folder + "/links.html",
        "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
        "<body style=\"margin:0;background:#e0a020\">"
        "<div style=\"" +
            Box(0, 120, 100, 100) +
            "\">no link</div>"
            "<img src=\"" +
            pixel + "\" usemap=\"#map\" style=\"" + Box(330, 0, 100, 100) +
            "\">"
            "<map name=\"map\"><area shape=\"rect\" coords=\"0,0,100,100\" "
            "href=\"area.html\"></map>"
            "<a href=\"news.html?id=7\" style=\"" +
            Box(0, 0, 100, 100) +
            "\">link</a>"
            "<a href=\"forum/index.html\"><span style=\"" +
            Box(110, 0, 100, 100) +
            "\"><b>inside</b></span></a>"
            "<a style=\"" +
            Box(220, 0, 100, 100) +
            "\">no address</a>"
            "<script>document.addEventListener('click', (e) => e.preventDefault());</script>"
            "</body></html>");
    Program* server = nullptr;
    const std::string base = ServeFolder(session, folder, &server);
    ASSERT_FALSE(base.empty());
    Frame frame = StartFrame(session);
    ASSERT_NE(frame.socket, 0u);
    Program& host = StartHost(session, frame, base + "links.html");
    ASSERT_TRUE(WaitForAttach(frame)) << host.Stderr();
    const auto at = [&](int x, int y) { return Point{frame.area.x + x, frame.area.y + y}; };
    ASSERT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(at(250, 300)).Near(kPageColour, 8); }, 30s))
        << host.Stderr();

    struct Click {
        const char* what;
        Point where;  // in the page
        std::optional<std::string> trace;
    };
    const std::vector<Click> clicks = {
        {"an element outside any link", {50, 170}, std::nullopt},
        {"an area of an image map", {380, 50}, std::nullopt},
        {"a link", {50, 50}, std::string(kTrace) + base + "news.html?id=7\r\n"},
        {"bold text in a span in a link",
         {130, 10},
         std::string(kTrace) + base + "forum/index.html\r\n"},
        {"a link without an address", {270, 50}, std::string(kTrace) + "\r\n"},
    };
    std::vector<std::string> expected;
    for (const Click& click : clicks) {
        session.Click(at(click.where.x, click.where.y));
        if (click.trace) {
            expected.push_back(*click.trace);
        }
    }
    // Clicks reach the page in order: once the last trace is there, every earlier click has
    // been seen.
    EXPECT_TRUE(WaitUntil([&] { return Traces(host.Stderr()).size() >= expected.size(); }, 20s));
    const auto traces = Traces(host.Stderr());
    EXPECT_EQ(traces, expected) << host.Stderr();
    // No click navigated anywhere.
    EXPECT_EQ(server->Stderr().find("area.html"), std::string::npos) << server->Stderr();
}

TEST(GameHostTest, TheSignInTokenIsInNeitherTheCommandLineNorTheDebugOutput) {
    GuiSession session;
    const std::string folder = session.WorkDir() + "/site";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(folder));
    testing_support::WriteFile(folder + "/play.html",
                               "<!doctype html><body style=\"background:#e0a020\"></body>");
    Program* server = nullptr;
    const std::string base = ServeFolder(session, folder, &server);
    ASSERT_FALSE(base.empty());
    Frame frame = StartFrame(session);
    ASSERT_NE(frame.socket, 0u);
    const std::string token = "secret-4711";
    Program& host = StartHost(session, frame, base + "play.html?token=" + token + "&svname=x#top");
    ASSERT_TRUE(WaitForAttach(frame)) << host.Stderr();
    // The page was asked for with the whole address.
    ASSERT_TRUE(WaitUntil([&] {
        return server->Stderr().find("GET /play.html?token=" + token) != std::string::npos;
    })) << server->Stderr();

    const std::string commandLine =
        testing_support::ReadFile("/proc/" + std::to_string(host.Pid()) + "/cmdline");
    EXPECT_EQ(commandLine.find(token), std::string::npos) << commandLine;
    EXPECT_EQ(
        commandLine.rfind(
            "\"" ORVENNA_EXE "\" -frameWnd=" + std::to_string(frame.socket) + " -gameurl=", 0),
        0u)
        << commandLine;
    EXPECT_EQ(host.Stderr().find(token), std::string::npos) << host.Stderr();
    EXPECT_TRUE(host.FindLine(std::regex("gameurl=" + base + "play\\.html…$"))) << host.Stderr();
}

TEST(GameHostTest, TheHostDrawsAsTheLauncherHandedItOverOrChoosesItself) {
    GuiSession session;
    const std::string folder = session.WorkDir() + "/site";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(folder));
    testing_support::WriteFile(folder + "/play.html",
                               "<!doctype html><body style=\"background:#e0a020\"></body>");
    Program* server = nullptr;
    const std::string base = ServeFolder(session, folder, &server);
    ASSERT_FALSE(base.empty());
    const struct {
        const char* what;
        gui_rig::EnvOverrides env;
        const char* line;
        bool composited;
        const char* engineEntry;  // in the web process's environment
    } cases[] = {
        // The launcher chose the GPU in shared memory (the NVIDIA driver): the engine learns
        // it from the environment its web process inherits.
        {"shared memory handed over",
         {{"ORVENNA_RENDERING", "gpu-shm"}, {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", std::nullopt}},
         "rendering: gpu, shared-memory buffers \\(the launcher's choice\\)",
         true,
         "WEBKIT_DMABUF_RENDERER_FORCE_SHM=1"},
        // A value the user set is theirs.
        {"shared memory handed over, the user's own value",
         {{"ORVENNA_RENDERING", "gpu-shm"}, {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "0"}},
         "rendering: gpu, shared-memory buffers \\(the launcher's choice\\)",
         true,
         "WEBKIT_DMABUF_RENDERER_FORCE_SHM=0"},
        // Started by hand: the host reads the machine's GL itself (llvmpipe here).
        {"started by hand",
         {{"ORVENNA_RENDERING", std::nullopt}, {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", std::nullopt}},
         "rendering: software \\(auto: software GL renderer llvmpipe",
         false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame = StartFrame(session);
        ASSERT_NE(frame.socket, 0u);
        Program& host =
            session.LaunchRaw(ORVENNA_EXE,
                              "\"" ORVENNA_EXE "\" -frameWnd=" + std::to_string(frame.socket) +
                                  " -gameurl=" + base + "play.html",
                              c.env);
        ASSERT_TRUE(WaitForAttach(frame)) << host.Stderr();
        EXPECT_TRUE(host.FindLine(std::regex(c.line))) << host.Stderr();
        const auto at = Point{frame.area.x + 250, frame.area.y + 300};
        EXPECT_TRUE(
            WaitUntil([&] { return session.TakeScreenshot().Pixel(at).Near(kPageColour, 8); }, 30s))
            << host.Stderr();
        engine_processes::WebProcesses pages;
        if (c.composited) {
            EXPECT_TRUE(WaitUntil(
                [&] { return (pages = WebProcessesBelow(session, host.Pid())).composited > 0; },
                30s));
        } else {
            pages = WebProcessesBelow(session, host.Pid());
            EXPECT_GE(pages.count, 1);
            EXPECT_EQ(pages.composited, 0);
        }
        for (const pid_t page : pages.pids) {
            for (const char* entry :
                 {"WEBKIT_DMABUF_RENDERER_FORCE_SHM=1", "WEBKIT_DMABUF_RENDERER_FORCE_SHM=0"}) {
                EXPECT_EQ(gui_rig::HasEnvironmentEntry(page, entry),
                          c.engineEntry != nullptr && std::string(entry) == c.engineEntry)
                    << entry;
            }
        }
        frame.program->Signal(SIGTERM);
        EXPECT_EQ(host.WaitExit(10s), 0) << host.Stderr();
    }
}

}  // namespace
