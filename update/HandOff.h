#pragma once

#include <optional>
#include <string>
#include <vector>

#include "update/UpdateJob.h"

struct AppPaths;

// Replacing the installed executable takes two processes: the old launcher starts the
// downloaded build with "-d <installed executable>" and ends; the new build copies itself over
// the installed executable, starts it as an ordinary launcher and ends.

// Starts order's temporary build in hand-off mode and ends this process with exit code 0.
// Returns only when the build could not be started (logged); the launcher then goes on.
void StartHandOff(const HandOffOrder& order, const AppPaths& paths);

// The hand-off mode, for rawLine "-d <target>". Acts only when target is a file directly
// inside the user data folder and this program's own file is a build signed by a trusted key:
// replaces the target atomically with a copy of this program, logs the outcome, starts the
// target as a launcher and ends the process. Returns when nothing was replaced, or the new
// launcher could not be started; start-up then goes on with this build as the launcher. What
// it returns is then the installed program that launcher stands in for: the target, when it
// is a place inside the user data folder; nothing otherwise.
std::optional<std::string> ApplyHandOff(const AppPaths& paths,
                                        const std::vector<UpdateKey>& trustedKeys,
                                        const std::string& rawLine);

// A start in normal mode, before anything else: when this program is the player's installed
// copy and the program installed system-wide (paths.systemExecutable) is newer and only root or
// this user can have changed it (ChooseSystemProgram), starts that program with this start's
// raw line and ends this process with exit code 0. One debug line tells of a hand-over, or of a
// newer program left alone. Returns when this program goes on as the launcher.
void HandOverToNewerSystemProgram(const AppPaths& paths, const std::string& rawLine);
