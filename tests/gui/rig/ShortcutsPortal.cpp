/*
 * Starts a private session bus and a Python script that serves the shortcuts portal through
 * GuiSession::Launch, then drives the script with signals and reads its stdout lines as replies.
 * Each action takes an output mark before it sends its signal, so only a reply printed afterwards
 * counts.
 */
#include "gui/rig/ShortcutsPortal.h"

#include <csignal>
#include <stdexcept>

namespace gui_rig {
namespace {

constexpr auto kStartTimeout = 20s;

std::regex StartingWith(const std::string& prefix) {
    // The prefixes are plain words and tabs.
    return std::regex("^" + prefix);
}

}  // namespace

Program& StartSessionBus(GuiSession& session) {
    const std::string address = "unix:path=" + session.RuntimeDir() + "/bus";
    Program& daemon = session.Launch(
        "dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=" + address});
    // --print-address=1 makes the daemon write its address to stdout once it listens, so that line
    // shows it is ready.
    if (!daemon.WaitForLine(std::regex("^unix:path="), kStartTimeout, Stream::Stdout)) {
        throw std::runtime_error("the session bus did not come up: " + daemon.Stderr());
    }
    return daemon;
}

ShortcutsPortal::ShortcutsPortal(GuiSession& session, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-u", SHORTCUTS_PORTAL};
    args.insert(args.end(), options.begin(), options.end());
    // With -u, Python writes unbuffered, so each line reaches the capture file as soon as it is
    // printed.
    m_process = &session.Launch("/usr/bin/python3", args);
    if (!m_process->WaitForLine(std::regex("^ready$"), kStartTimeout, Stream::Stdout)) {
        throw std::runtime_error("the portal stand-in did not come up: " + m_process->Stderr());
    }
}

std::optional<std::string> ShortcutsPortal::WaitFor(const std::string& prefix, OutputMark since,
                                                    std::chrono::milliseconds timeout) {
    return m_process->WaitForLine(StartingWith(prefix), timeout, Stream::Stdout, since);
}

bool ShortcutsPortal::Activate() {
    // The mark is taken before the signal, so an "activated" line left over from an earlier call
    // is not counted.
    const OutputMark mark = m_process->Mark();
    m_process->Signal(SIGUSR1);
    return WaitFor("activated\t", mark, 10s).has_value();
}

bool ShortcutsPortal::EndSessions() {
    const OutputMark mark = m_process->Mark();
    m_process->Signal(SIGUSR2);
    return WaitFor("ended\t", mark, 10s).has_value();
}

void ShortcutsPortal::Stop() {
    m_process->Signal(SIGTERM);
    // Waiting for the exit is what frees the portal name before Stop returns.
    m_process->WaitExit(10s);
}

}  // namespace gui_rig
