#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The first-run setup, run at every start of the launcher: it installs the program for the
// current user and repairs what is missing. Every step fails silently and the next one still
// runs.
//  1. AppData/plexo/qv is made when missing.
//  2. The default files are unpacked (UnpackDefaultFiles).
//  3. The program's icon is written to res/orvenna.png when missing or different.
//  4. The desktop entry is made when no file of its name is on the desktop (an existing one
//     is left as the user keeps it); nothing happens when there is no desktop folder.
//  5. The menu folder Valdoro/Orvenna is made and its play and uninstall entries rewritten.
//  6. The running program is copied over the installed executable (AppData/plexo/qv/<its
//     file name>) when that one is missing or older (ShouldReplaceInstalledCopy).
// Entries always start the installed executable, never the running file.

// The setup for the running executable.
void RunFirstRunSetup();

// The setup as if runningProgram were the running executable.
void RunFirstRunSetupFor(const std::string& runningProgram);

// Unpacks the built-in default files into userDataFolder (given without a trailing "/") +
// "/res", unless the settings already say start=1001: every file of the archive, except
// that a systemset.ini already there is never overwritten. A stray res/data.zip is deleted
// and start=1001 is written afterwards, even when the archive could not be read.
void UnpackDefaultFiles(const std::string& userDataFolder);

// The number a version text compares as: the text with every "." removed, read as a decimal
// number, so "1.0.0.10" is 10010 and "1.0.1.0" is 1010. A text without a version reads as 0.
std::int32_t VersionNumberOf(std::string_view versionText);

// Whether the running program's file should replace the installed one: when the installed
// number is 0 (missing, or without a version) or smaller than the running one.
bool ShouldReplaceInstalledCopy(std::string_view installedVersion, std::string_view runningVersion);
