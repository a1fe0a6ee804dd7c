// Window messages between two processes on a real X server, their answers, a receiver that is
// gone or never answers, and the watch on another process's window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gui/rig/GuiSession.h"

using gui_rig::GuiSession;
using gui_rig::OutputMark;
using gui_rig::Program;
using gui_rig::Stream;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using namespace std::chrono_literals;

namespace {

// Longer than any test may run: a sender that comes back without an answer learnt at once
// that there was no window, and did not wait for its time-out.
const std::string kNeverTimeOut = "600000";

WindowId ReadXid(Program& probe) {
    const auto line = probe.WaitForLine(std::regex("^xid [0-9]+$"), 30s, Stream::Stdout);
    EXPECT_TRUE(line) << probe.Stderr();
    return line ? std::stoul(line->substr(4)) : 0;
}

bool HasLine(const std::string& output, const std::string& line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

std::regex Exactly(const std::string& line) {
    return std::regex("^" + line + "$");
}

struct Receiver {
    Program* program = nullptr;
    WindowId xid = 0;
};

Receiver StartReceiver(GuiSession& session, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"receive"};
    args.insert(args.end(), options.begin(), options.end());
    Receiver receiver{&session.Launch(MESSAGE_PROBE, args)};
    receiver.xid = ReadXid(*receiver.program);
    // the id it hands out is the window the desktop knows it by
    const auto window = session.FindWindow(
        {.name = "^message_probe$", .pid = receiver.program->Pid(), .viewableOnly = true});
    EXPECT_TRUE(window) << receiver.program->Stderr();
    EXPECT_EQ(window.value_or(0), receiver.xid);
    return receiver;
}

struct ProbeRun {
    std::optional<int> exitCode;
    std::string output;
    std::string errors;
};

// Runs the probe in another mode to its end.
ProbeRun RunProbe(GuiSession& session, const std::vector<std::string>& args) {
    Program& probe = session.Launch(MESSAGE_PROBE, args);
    ProbeRun run;
    run.exitCode = probe.WaitExit(60s);
    run.output = probe.Stdout();
    run.errors = probe.Stderr();
    return run;
}

ProbeRun Send(GuiSession& session, WindowId target, const std::string& message,
              const std::string& wParam, const std::string& lParam = "0",
              const std::string& timeoutMs = "10000") {
    return RunProbe(
        session, {"send", std::to_string(target), message, wParam, lParam, "--timeout", timeoutMs});
}

TEST(WindowMessageTest, ASentMessageIsHandledInTheOtherProcessAndItsResultComesBack) {
    GuiSession session;
    Receiver receiver = StartReceiver(session);
    ASSERT_NE(receiver.xid, 0u);
    // The receiver answers wParam * 2 + 1, modulo 2^32.
    const struct {
        const char* message;
        const char* wParam;
        const char* lParam;
        const char* reply;
    } cases[] = {
        {"3027", "1", "0", "3"},
        {"3027", "0", "0", "1"},
        {"3025", "-123456", "5", "-246911"},
        {"3027", "-1", "-2", "-1"},
        {"3027", "1073741823", "2147483647", "2147483647"},
        {"3027", "-1073741824", "-2147483648", "-2147483647"},
        {"4294967295", "2147483647", "0", "-1"},
        {"16000", "-2147483648", "7", "1"},
    };
    for (const auto& c : cases) {
        const OutputMark mark = receiver.program->Mark();
        const ProbeRun run = Send(session, receiver.xid, c.message, c.wParam, c.lParam);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(HasLine(run.output, std::string("reply ") + c.reply))
            << c.message << " " << c.wParam << ": " << run.output;
        // handled before the answer went back, so it is there already
        EXPECT_TRUE(receiver.program->FindLine(
            Exactly(std::string("got ") + c.message + " " + c.wParam + " " + c.lParam),
            Stream::Stdout, mark))
            << receiver.program->Stdout();
    }
    EXPECT_TRUE(receiver.program->IsRunning());
}

TEST(WindowMessageTest, APostedMessageArrivesWhileThePosterGoesOn) {
    GuiSession session;
    Receiver receiver = StartReceiver(session);
    ASSERT_NE(receiver.xid, 0u);
    const ProbeRun run =
        RunProbe(session, {"post", std::to_string(receiver.xid), "3026", "-5", "2147483647"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(HasLine(run.output, "posted")) << run.output;
    EXPECT_TRUE(receiver.program->WaitForLine(Exactly("got 3026 -5 2147483647"), 10s));

    // a posted WM_CLOSE ends the receiver, as it ends the game host
    const ProbeRun close = RunProbe(session, {"post", std::to_string(receiver.xid), "16", "0"});
    EXPECT_TRUE(HasLine(close.output, "posted")) << close.output;
    EXPECT_EQ(receiver.program->WaitExit(), 0);
}

TEST(WindowMessageTest, MessagesToAWindowOfTheSameProcessAreHandled) {
    GuiSession session;
    // sends to itself, then posts WM_CLOSE to itself and ends when it arrives
    const ProbeRun run = RunProbe(session, {"self"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("got 3027 20 0\nreply 41\nposted\n"
                                                         "got 16 0 0\n")))
        << run.output;
}

TEST(WindowMessageTest, AReceiverThatSendsBackFromItsHandlerGetsItsAnswer) {
    GuiSession session;
    // On 3025 the receiver sends 3027 with wParam 7 to the window in wParam, here the waiting
    // sender's own, and answers that reply + 1000.
    Receiver receiver = StartReceiver(session, {"--call-back", "3025"});
    ASSERT_NE(receiver.xid, 0u);
    const ProbeRun run = Send(session, receiver.xid, "3025", "self");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("got 3027 7 0\nreply 1015\n")))
        << run.output;
    EXPECT_TRUE(receiver.program->WaitForLine(Exactly("called back reply 15"), 10s))
        << receiver.program->Stdout();
}

// The X server hands a window id out again to the next client that takes the slot of the one
// that made it, and a new GTK program makes its windows in the same order: the sender and the
// poster connect while the receiver lives, and send only once its window is gone.
TEST(WindowMessageTest, ASendToAWindowThatIsGoneGetsNoReplyAtOnce) {
    GuiSession session;
    const struct {
        const char* how;
        bool kill;
    } ends[] = {{"asked to close", false}, {"killed", true}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        Receiver receiver = StartReceiver(session);
        ASSERT_NE(receiver.xid, 0u);
        const std::string xid = std::to_string(receiver.xid);
        Program& sender = session.Launch(MESSAGE_PROBE, {"send", xid, "3027", "1", "0", "--timeout",
                                                         kNeverTimeOut, "--once-gone"});
        Program& poster = session.Launch(MESSAGE_PROBE, {"post", xid, "3026", "0", "--once-gone"});
        for (Program* waiting : {&sender, &poster}) {
            ASSERT_TRUE(waiting->WaitForLine(Exactly("waiting"), 30s)) << waiting->Stderr();
        }
        if (end.kill) {
            receiver.program->Signal(SIGKILL);
            EXPECT_EQ(receiver.program->WaitExit(), 128 + SIGKILL);
        } else {
            // the receiver answers before it ends
            const ProbeRun close = Send(session, receiver.xid, "16", "0");
            EXPECT_TRUE(HasLine(close.output, "reply 0")) << close.output;
            EXPECT_EQ(receiver.program->WaitExit(), 0);
        }
        EXPECT_EQ(sender.WaitExit(60s), 0) << sender.Stderr();
        EXPECT_TRUE(HasLine(sender.Stdout(), "no reply")) << sender.Stdout();
        EXPECT_EQ(poster.WaitExit(60s), 0) << poster.Stderr();
        EXPECT_TRUE(HasLine(poster.Stdout(), "not posted")) << poster.Stdout();
    }
}

TEST(WindowMessageTest, ASendToAnIdThatIsNoWindowGetsNoReplyAndReachesNoOtherWindow) {
    GuiSession session;
    // The receiver has the focus and the pointer: what X takes 0 and 1 to mean.
    Receiver receiver = StartReceiver(session);
    ASSERT_NE(receiver.xid, 0u);
    ASSERT_TRUE(session.ActivateWindow(receiver.xid));
    session.MoveMouse(session.Geometry(receiver.xid)->Center());
    const OutputMark mark = receiver.program->Mark();
    const struct {
        const char* what;
        unsigned long long id;
    } cases[] = {
        {"no window", 0},
        {"the focus", 1},
        {"never made", 0x1ffffffe},
        {"over 32 bits, the receiver's below", (1ull << 32) + receiver.xid},
        {"over 29 bits, the receiver's below", (1ull << 30) + receiver.xid},
    };
    for (const auto& c : cases) {
        const ProbeRun run = RunProbe(
            session, {"send", std::to_string(c.id), "3027", "1", "0", "--timeout", kNeverTimeOut});
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.errors;
        EXPECT_TRUE(HasLine(run.output, "no reply")) << c.what << ": " << run.output;
        const ProbeRun post = RunProbe(session, {"post", std::to_string(c.id), "3026", "1"});
        EXPECT_TRUE(HasLine(post.output, "not posted")) << c.what << ": " << post.output;
    }
    // Whatever had reached the receiver did so before this, which it handles in order.
    const ProbeRun last = Send(session, receiver.xid, "3027", "99");
    EXPECT_TRUE(HasLine(last.output, "reply 199")) << last.output;
    const std::string received = receiver.program->Stdout().substr(mark.stdoutBytes);
    EXPECT_EQ(received, "got 3027 99 0\n");
}

TEST(WindowMessageTest, ASendToAWindowThatNeverAnswersEndsAtItsTimeOut) {
    GuiSession session;
    // a window of the test's own connection, which reads no events
    const WindowId silent = session.X().CreateWindow({10, 10, 50, 50});
    const ProbeRun run = Send(session, silent, "3027", "1", "0", "300");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(HasLine(run.output, "no reply")) << run.output;
}

TEST(WindowMessageTest, TheWatchReportsAWindowThatIsGone) {
    GuiSession session;
    const std::vector<std::string> intervals = {"200", "1000"};  // 1000: the product's
    for (const std::string& interval : intervals) {
        SCOPED_TRACE("interval " + interval);
        const WindowId destroyed = session.X().CreateWindow({10, 10, 50, 50});
        Receiver killed = StartReceiver(session);
        Receiver closed = StartReceiver(session);
        ASSERT_NE(killed.xid, 0u);
        ASSERT_NE(closed.xid, 0u);

        Program& watchDestroyed =
            session.Launch(MESSAGE_PROBE, {"watch", std::to_string(destroyed), interval});
        Program& watchKilled =
            session.Launch(MESSAGE_PROBE, {"watch", std::to_string(killed.xid), interval});
        Program& watchClosed =
            session.Launch(MESSAGE_PROBE, {"watch", std::to_string(closed.xid), interval});
        Program& watchNever = session.Launch(MESSAGE_PROBE, {"watch", "536870910", interval});
        for (Program* watch : {&watchDestroyed, &watchKilled, &watchClosed}) {
            ASSERT_TRUE(watch->WaitForLine(Exactly("watching"), 30s)) << watch->Stderr();
        }
        EXPECT_TRUE(watchNever.WaitForLine(Exactly("gone"), 10s)) << watchNever.Stderr();
        EXPECT_EQ(watchNever.WaitExit(), 0);
        // the windows are there yet: a few looks find them
        std::this_thread::sleep_for(3 * std::chrono::milliseconds(std::stoi(interval)));
        for (Program* watch : {&watchDestroyed, &watchKilled, &watchClosed}) {
            EXPECT_FALSE(watch->FindLine(Exactly("gone"))) << watch->Argv()[2];
        }

        session.X().DestroyWindow(destroyed);
        killed.program->Signal(SIGKILL);
        const ProbeRun close = RunProbe(session, {"post", std::to_string(closed.xid), "16", "0"});
        EXPECT_TRUE(HasLine(close.output, "posted")) << close.output;
        for (Program* watch : {&watchDestroyed, &watchKilled, &watchClosed}) {
            EXPECT_TRUE(watch->WaitForLine(Exactly("gone"), 10s)) << watch->Argv()[2];
            EXPECT_EQ(watch->WaitExit(), 0) << watch->Stderr();
        }
    }
}

TEST(WindowMessageTest, TheWatchReportsAWindowWhoseIdIsTakenAgainBeforeItsNextLook) {
    GuiSession session;
    Receiver killed = StartReceiver(session);
    ASSERT_NE(killed.xid, 0u);
    Program& watch = session.Launch(MESSAGE_PROBE, {"watch", std::to_string(killed.xid), "5000"});
    ASSERT_TRUE(watch.WaitForLine(Exactly("watching"), 30s)) << watch.Stderr();
    killed.program->Signal(SIGKILL);
    ASSERT_EQ(killed.program->WaitExit(), 128 + SIGKILL);
    // The server frees the slot when it has seen the connection close, which comes after the
    // process has ended; then the next client takes it and makes the same window first.
    ASSERT_TRUE(WaitUntil([&] { return !session.Exists(killed.xid); }));
    Receiver successor = StartReceiver(session);
    ASSERT_EQ(successor.xid, killed.xid) << "the server did not hand the id out again";
    EXPECT_TRUE(watch.WaitForLine(Exactly("gone"), 30s)) << watch.Stderr();
}

TEST(WindowMessageTest, AWatchGivenUpStopsWithoutWaitingForItsNextLook) {
    GuiSession session;
    const std::string root = std::to_string(session.Root());
    // a living window is never reported, however often it is looked at
    const ProbeRun often = RunProbe(session, {"watch", root, "20", "--stop-after", "1000"});
    EXPECT_EQ(often.exitCode, 0) << often.errors;
    EXPECT_EQ(often.output.substr(often.output.find('\n') + 1), "watching\nstopped\n");
    // the next look would come in ten minutes; the probe waits 60 s at most
    const ProbeRun rarely = RunProbe(session, {"watch", root, "600000", "--stop-after", "200"});
    EXPECT_EQ(rarely.exitCode, 0) << rarely.errors;
    EXPECT_EQ(rarely.output.substr(rarely.output.find('\n') + 1), "watching\nstopped\n");
}

}  // namespace
