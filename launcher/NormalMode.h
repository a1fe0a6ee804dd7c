#pragma once

struct AppPaths;

// Normal mode, as far as it goes today: the login splash runs as the launcher window's
// initialisation runs it; once the page hands over the game address, it is printed on
// standard output and the process ends with exit code 0. A player who quits from the splash
// ends it with exit code 0 and nothing printed.
int RunNormalMode(const AppPaths& paths);
