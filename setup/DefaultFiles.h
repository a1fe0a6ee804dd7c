#pragma once

#include <string>

// The default files built into the program (resource "ZIP" 269: systemset.ini and
// uninstall.ico) and how they reach the user data folder.

// Unpacks the default files into userDataFolder (given without a trailing "/") + "/res",
// unless that folder's settings already say start=1001: every file of the archive, except
// that a settings file already there is never overwritten. A stray res/data.zip is deleted
// and start=1001 is written afterwards, even when the archive could not be read.
void UnpackDefaultFiles(const std::string& userDataFolder);
