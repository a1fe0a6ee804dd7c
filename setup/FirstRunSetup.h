#pragma once

struct AppPaths;

// The first-run setup, run at every start of the launcher: it installs the program for the
// current user and repairs what is missing. Every step fails silently and the next one still
// runs.
//  1. AppData/plexo/qv is made when missing (AppData itself too, private, for a new account).
//  2. The default files are unpacked (UnpackDefaultFiles).
//  3. The program's icon is written to res/orvenna.png when missing or different.
//  4. The desktop entry is made when no file of its name is in the desktop folder (an existing
//     one is left as the user keeps it); nothing happens when there is no desktop folder.
//  5. The menu folder Valdoro/Orvenna is made and its play and uninstall entries rewritten.
//  6. The running program is copied over the installed executable when that one is missing
//     or older (ShouldReplaceInstalledCopy).
// Entries always start the installed executable, never the running file.
void RunFirstRunSetup(const AppPaths& paths);

// Step 1 alone, for what needs the folder before the setup runs.
void MakeUserDataFolder(const AppPaths& paths);
