#pragma once

#include <string>

// Where an update check puts the build it downloads. The usual place is the cache folder's
// temporary build, but a launcher that carries on after a failed hand-off runs from that very
// file: its check downloads beside it instead, so that it never deletes or overwrites the file
// it runs from, and a partial download never sits at a path it starts.

// The other place: the usual one with "2" before its extension (pxqvtmp.exe, pxqvtmp2.exe).
std::string AlternateDownloadPath(const std::string& usual);

// The place for this check: the usual one unless that is the running program's file.
std::string ChooseDownloadPath(const std::string& usual, bool usualIsRunningProgram);
