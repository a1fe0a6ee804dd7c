/*
 * Builds the alternate download path by putting "2" before the file's extension, and picks that
 * path only when the usual one is the running program's file.
 */
#include "update/DownloadPlace.h"

std::string AlternateDownloadPath(const std::string& usual) {
    const auto slash = usual.rfind('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = usual.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) {
        dot = usual.size();
    }
    return usual.substr(0, dot) + "2" + usual.substr(dot);
}

std::string ChooseDownloadPath(const std::string& usual, bool usualIsRunningProgram) {
    return usualIsRunningProgram ? AlternateDownloadPath(usual) : usual;
}
