#pragma once

struct AppPaths;
struct GameHostArgs;

// Game-host mode: the game page in a window inside the launcher's. Returns the exit code.
int RunGameHost(const AppPaths& paths, const GameHostArgs& args);
