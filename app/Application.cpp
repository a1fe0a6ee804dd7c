/*
 * Sends the process into one mode: ClassifyModeSwitch reads a switch from the raw line, Run
 * handles the three switch modes, and every other line goes to RunGameHostParse. That method picks
 * the game host or the launcher by whether a window handle was parsed. Each mode is reached
 * through a ModeEntryPoints callback, and an empty callback ends with a message on stderr and
 * kExitModeUnavailable. The display is prepared only just before a window mode, after its entry is
 * known to exist.
 */
#include "app/Application.h"

#include <cstdio>

#include "platform/AddressForLog.h"
#include "platform/DebugOutput.h"

namespace {

// Gives back the exit code so that each caller can return the call directly.
int ReportUnavailable(const char* mode) {
    std::fprintf(stderr, "orvenna: %s is not part of this build\n", mode);
    return kExitModeUnavailable;
}

}  // namespace

bool CPortico_PxApp::PrepareGui() {
    // An empty prepareGui counts as success, so window modes still run in a build without that
    // hook.
    if (m_entry.prepareGui && !m_entry.prepareGui()) {
        std::fprintf(stderr, "orvenna: cannot open the X display (is DISPLAY set?)\n");
        return false;
    }
    return true;
}

int CPortico_PxApp::Run(const std::string& rawLine) {
    switch (ClassifyModeSwitch(rawLine)) {
        case ModeSwitch::UpdateHandOff:
            // "-d" alone names no target and falls through to the game-host parse.
            if (rawLine.size() > 2) {
                platform::DebugOutput("startup mode: update hand-off");
                if (!m_entry.applyHandOff) {
                    return ReportUnavailable("the update hand-off");
                }
                m_entry.applyHandOff(rawLine);
                // Back here only when the hand-off failed: this build runs as the launcher.
            }
            break;
        case ModeSwitch::UninstallConfirmation:
            platform::DebugOutput("startup mode: uninstall confirmation");
            if (!m_entry.runUninstallConfirmation) {
                return ReportUnavailable("the uninstall");
            }
            // Checked after the entry, so a build without the uninstall reports that and not a
            // display error.
            if (!PrepareGui()) {
                return kExitNoDisplay;
            }
            m_entry.runUninstallConfirmation();
            return 0;
        case ModeSwitch::UninstallProper:
            platform::DebugOutput("startup mode: uninstall proper");
            if (!m_entry.runUninstallProper) {
                return ReportUnavailable("the uninstall");
            }
            // Uninstall proper shows no window, so it runs without preparing the display.
            m_entry.runUninstallProper(rawLine);
            return 0;
        case ModeSwitch::None:
            break;
    }
    return RunGameHostParse(rawLine);
}

int CPortico_PxApp::RunGameHostParse(const std::string& rawLine) {
    const GameHostArgs args = ParseGameHostArgs(rawLine);
    // A handle of 0 covers a missing switch, a switch with no blank after it, and unreadable
    // digits; all of these run the launcher.
    if (args.frameWnd != 0) {
        platform::DebugOutput("startup mode: game host, frameWnd=" + std::to_string(args.frameWnd) +
                              " gameurl=" + platform::AddressForLog(args.gameUrl));
        if (!m_entry.runGameHost) {
            return ReportUnavailable("the game host");
        }
        return PrepareGui() ? m_entry.runGameHost(args) : kExitNoDisplay;
    }
    platform::DebugOutput("startup mode: normal");
    if (!m_entry.runLauncher) {
        return ReportUnavailable("the launcher window");
    }
    // Runs before PrepareGui, so a hand-over that ends the process has opened no display.
    if (m_entry.handOverToNewerBuild) {
        m_entry.handOverToNewerBuild(rawLine);
    }
    return PrepareGui() ? m_entry.runLauncher() : kExitNoDisplay;
}
