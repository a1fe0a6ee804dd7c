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
