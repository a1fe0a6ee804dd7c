#pragma once

#include <functional>
#include <string>

#include "app/StartupMode.h"

// What each mode runs once start-up has selected it. An entry left empty means that mode
// is not part of this build; choosing it ends the process with kExitModeUnavailable.
struct ModeEntryPoints {
    // Prepares the desktop toolkit for the modes that show windows; false when no display.
    std::function<bool()> prepareGui;
    // Normal mode: the launcher window. Returns the process exit code.
    std::function<int()> runLauncher;
    // Normal mode, before the display and the launcher: hands this start, given the whole raw
    // line, over to a newer build in this program's place, ending the process. Returns when
    // this program goes on as the launcher.
    std::function<void(const std::string& rawLine)> handOverToNewerBuild;
    // Game-host mode, with the launcher's embedding window and the game address.
    std::function<int(const GameHostArgs&)> runGameHost;
    // Update hand-off, given the whole raw line ("-d <target>"). Returns only when the
    // hand-off failed; start-up then goes on as if no switch had been given.
    std::function<void(const std::string& rawLine)> applyHandOff;
    // Uninstall confirmation (a line ending in "-u").
    std::function<void()> runUninstallConfirmation;
    // Uninstall proper, given the whole raw line ("-u <path>").
    std::function<void(const std::string& rawLine)> runUninstallProper;
};

// Exit codes of start-up failures, from the BSD sysexits set so that scripts can tell them
// apart from a mode's own results (0 and 1).
inline constexpr int kExitModeUnavailable = 69;  // EX_UNAVAILABLE: the mode is not built in
inline constexpr int kExitInternalError = 70;    // EX_SOFTWARE: an error nothing handled
inline constexpr int kExitNoDisplay = 78;        // EX_CONFIG: a window mode without a display

// The application object: selects this process's mode from its raw command line and runs it.
class CPortico_PxApp {
public:
    explicit CPortico_PxApp(ModeEntryPoints entryPoints) : m_entry(std::move(entryPoints)) {}

    // Runs the mode that rawLine selects and returns the process exit code.
    int Run(const std::string& rawLine);

private:
    bool PrepareGui();
    int RunGameHostParse(const std::string& rawLine);

    ModeEntryPoints m_entry;
};
