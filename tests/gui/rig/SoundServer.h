#pragma once

// A private sound server for one GUI session: pulseaudio started with no configuration of the
// user's or the system's (no default script, no session bus), one null sink as its only and
// default sink, and its native-protocol socket in the session's own folder. The session's
// programs reach it through PULSE_SERVER; the rig hears what reaches the sink by recording the
// sink's monitor, so a test can tell whether a program's sound reached the desktop.

#include <chrono>
#include <string>
#include <vector>

#include "gui/rig/SoundClip.h"

namespace gui_rig {

// How to start the server; the files it reads are written by PrepareSoundServer.
struct SoundServerStart {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // the whole environment: nothing of the test's own
    std::string address;           // "unix:<folder>/native", the value of PULSE_SERVER
};

// Writes the server's start-up script into folder (which must exist and be private) and says
// how to start it. extraEnv (NAME=VALUE) joins the server's environment, e.g. the session's
// marker.
SoundServerStart PrepareSoundServer(const std::string& folder,
                                    const std::vector<std::string>& extraEnv);

// A client configuration that never starts a server of its own: programs whose server is
// missing get no sound rather than a daemon that outlives the session.
void WriteSoundClientConfig(const std::string& path);

// Whether the server at address accepts a recording of the sink's monitor now.
bool SoundServerAccepts(const std::string& address);

// Records duration of what the sink plays (its monitor), mono at 48 kHz. Blocks for the
// duration. Throws std::runtime_error when the server cannot be reached.
SoundClip RecordSink(const std::string& address, std::chrono::milliseconds duration);

}  // namespace gui_rig
