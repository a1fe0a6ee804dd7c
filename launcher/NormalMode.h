#pragma once

struct AppPaths;

// Normal mode: the launcher window, which runs the login first. Returns the exit code: 0 when
// the player exits, chooses another server or quits at the login.
int RunNormalMode(const AppPaths& paths);
