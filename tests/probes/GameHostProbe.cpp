// The game host's window (CGameWndDlg) run as the game-host mode runs it, with what the real
// program has no use for: a main thread that can be made to hang.
//
//   game_host_probe FRAMEWND URL
//
// shows URL in a window inside the window FRAMEWND (the launcher's holding area, or any window
// that stands in for it) and runs until that window's host would end. On SIGUSR2 its main
// thread prints "hanging" on standard output and then blocks for good, as a host caught in an
// endless loop would (SIGUSR1 is the web engine's). Ends with the host's exit code.
#include <glib-unix.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "gamehost/GameWndDlg.h"
#include "platform/DebugOutput.h"
#include "platform/XWindowId.h"
#include "platform/desktop/GuiToolkit.h"

namespace {

gboolean Hang(gpointer) {
    std::printf("hanging\n");
    std::fflush(stdout);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    if (argc != 3) {
        std::fprintf(stderr, "usage: game_host_probe FRAMEWND URL\n");
        return 2;
    }
    if (!platform::InitGuiToolkit()) {
        std::fprintf(stderr, "game_host_probe: cannot open the display\n");
        return 1;
    }
    g_unix_signal_add(SIGUSR2, Hang, nullptr);
    const auto frameWnd = static_cast<std::uint32_t>(std::stoul(argv[1], nullptr, 0));
    CGameWndDlg window(platform::XWindowId(frameWnd), argv[2]);
    return window.DoModal();
}
