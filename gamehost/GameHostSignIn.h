#pragma once

#include <chrono>

// How the launcher hands the game host the login's session cookies: as cookie records
// (platform/CookieRecords.h) in a pipe the host inherits (platform/InheritedInput.h), whose
// descriptor number is in this environment variable. The host's command line keeps its form.
inline constexpr const char* kSignInCookiesVariable = "ORVENNA_SIGNIN_FD";
// The launcher writes the whole pipe before it starts the host, so the host waits only for a
// pipe that is not the launcher's (a stale variable).
inline constexpr auto kSignInCookiesTimeout = std::chrono::milliseconds(2000);
