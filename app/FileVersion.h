#pragma once

#include <string>

// What GetFileVersionText gives for a file that carries no version (spelled so: peers see
// this text).
inline constexpr const char* kNoVersionText = "None VerSion Supprot";

// The version text of an executable, e.g. "1.0.0.9", from its package-metadata note:
// - the empty text when no file exists at path;
// - kNoVersionText when the file carries no such note (not ELF, damaged, or no note);
// - the note's "version" value; the empty text when the note has no version string.
std::string GetFileVersionText(const std::string& path);
