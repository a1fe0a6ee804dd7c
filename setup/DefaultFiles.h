#pragma once

#include <string>

// The default files built into the program (resource "ZIP" 269: systemset.ini and
// uninstall.ico) and how they reach the user data folder.

// Unpacks the default files into userDataFolder (given without a trailing "/") + "/res",
// unless that folder's settings already say start=1001: every file of the archive, except
// that a settings file already there is never overwritten. Each file is written whole or not
// at all. A stray res/data.zip is deleted, and start=1001 is written afterwards when every
// file is in place, so that one left out (by a full disk, say) is unpacked at the next start.
void UnpackDefaultFiles(const std::string& userDataFolder);
