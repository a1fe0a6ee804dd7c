/*
 * Passes a rendering path to child processes as an environment variable holding its name; setenv
 * overwrites any earlier value, and unknown text reads back as nothing.
 */
#include "platform/RenderingHandOver.h"

#include <cstdlib>
#include <string>

namespace platform {

void HandOverRendering(const char* variable, RenderingPath path) {
    const std::string name(RenderingPathName(path));
    ::setenv(variable, name.c_str(), 1);
}

std::optional<RenderingPath> HandedOverRendering(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? RenderingPathNamed(value) : std::nullopt;
}

}  // namespace platform
