#pragma once

#include <optional>

#include "platform/RenderingChoice.h"

// A rendering path that a process hands to the processes it starts, through their inherited
// environment: a process that follows another's choice need not read the machine again.

namespace platform {

// Leaves path in this process's environment as the value of variable, for every process it
// starts from now on. Call before any other thread reads the environment.
void HandOverRendering(const char* variable, RenderingPath path);

// The path a parent handed over as the value of variable; nothing when the variable is missing
// or names no path.
std::optional<RenderingPath> HandedOverRendering(const char* variable);

}  // namespace platform
