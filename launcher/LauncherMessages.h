#pragma once

#include <cstdint>

// The window messages a later start of the program sends the launcher that runs for the same
// user data folder (platform/WindowMessageCodec.h is their wire form). Numbers apart from the
// game host's (gamehost/GameHostMessages.h), since both reach the launcher's process.

// Show yourself: the login while it runs, the launcher window after it. No values.
inline constexpr std::uint32_t kWmLauncherShow = 3040;  // later start to launcher, posted
