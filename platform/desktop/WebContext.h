#pragma once

#include <webkit2/webkit2.h>

#include "platform/RenderingChoice.h"

// For platform/ only: the one web context that every web view of the process shares.

namespace platform {

// The shared context, made at the first call with the folders given to ConfigureWebData
// (or the engine's defaults). Owned by this module for the life of the process.
WebKitWebContext* SharedWebContext();

// How every view of the process draws: what ConfigureRendering was given, else the software
// path.
RenderingPath ConfiguredRendering();

}  // namespace platform
