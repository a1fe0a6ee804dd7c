#pragma once

#include <string_view>

namespace platform {

// The log domain of the program's debug lines; G_MESSAGES_DEBUG=Orvenna shows them.
inline constexpr const char* kLogDomain = "Orvenna";

// Sends all log output, debug lines included, to standard error, so that standard output
// carries only what the program prints on purpose.
void RouteLogToStandardError();

// Writes one debug line in the program's log domain.
void DebugOutput(std::string_view text);

}  // namespace platform
