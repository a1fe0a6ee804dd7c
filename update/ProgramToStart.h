#pragma once

#include <string>
#include <vector>

#include "update/UpdateSignature.h"

struct AppPaths;

// Which file a launcher starts as its game host or as a fresh launcher. A launcher normally
// starts its own file. One that carries on after a failed hand-off runs from the downloaded
// build in the cache folder, a file any later update check may delete or overwrite: it starts
// a file that is there and verified, never a name that may now hold something else.

// What is started.
enum class StartRole { GameHost, Launcher };
// The file chosen.
enum class ProgramChoice { Running, Installed };

// What the choice rests on.
struct RunningProgramFacts {
    // The running program is a downloaded build: a file directly inside the cache folder.
    bool isDownloadedBuild = false;
    // Its file is still the one this process runs from, and a trusted key signed it.
    bool intactAndSigned = false;
    // It is the player's installed copy in the user data folder.
    bool isInstalledCopy = false;
    // Its version text (GetFileVersionText).
    std::string version;
};

// The decision. A launcher from a download starts the installed program as a fresh launcher:
// only the installed program knows where the installation is (the menu starts it too), and its
// own update check offers the build again when the hand-off left the old one in place. Its game
// host is its own intact, signed build, the same version as the launcher; failing that, the
// installed program.
ProgramChoice ChooseProgramToStart(StartRole role, const RunningProgramFacts& facts);

// The facts of this process, and the path the decision names.
std::string ProgramToStart(StartRole role, const AppPaths& paths,
                           const std::vector<UpdateKey>& trustedKeys);

// Once the player's copy is installed, the menu and the desktop start that copy, which only the
// self-update replaces: a newer build that the system's package manager installs would
// otherwise never run. A start of the copy in normal mode therefore hands over to the program
// installed system-wide when that one is newer; it replaces the copy at its own start, as any
// newer build does.

// What is known of the program installed system-wide.
struct SystemProgramFacts {
    // A file is there.
    bool present = false;
    // It is the very file this process runs from (the copy linked there, say).
    bool isRunningProgram = false;
    // Only root or this user can have written it or put it there
    // (platform::ResolveFileOnlyRootOrUserCanChange).
    bool onlyRootOrUserCanChange = false;
    // Its version text.
    std::string version;
};

enum class SystemProgramChoice {
    Stay,       // this program goes on as the launcher
    HandOver,   // the system's program is started in this one's place
    Untrusted,  // it is newer, but others could have changed it: this program goes on
};

// The decision. Only the installed copy hands over, so the system's program, a downloaded
// build or a program started from elsewhere never does, and the system's program never hands
// back; only to a newer version (IsNewerVersion) and never to the running file itself.
SystemProgramChoice ChooseSystemProgram(const RunningProgramFacts& running,
                                        const SystemProgramFacts& system);
