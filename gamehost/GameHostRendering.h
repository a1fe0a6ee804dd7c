#pragma once

// How the launcher hands the game host its rendering choice (platform/RenderingChoice.h):
// the path's name in this environment variable, which the host inherits
// (platform/RenderingHandOver.h). The host then draws as the launcher's views do without
// reading the machine's GL a second time; one started without it (by hand) chooses itself.
inline constexpr const char* kRenderingVariable = "ORVENNA_RENDERING";
