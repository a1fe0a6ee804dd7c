#pragma once

#include <cstdint>
#include <string_view>

// The number a version text compares as: the text with every "." removed, read as a decimal
// number, so "1.0.0.10" is 10010 and "1.0.1.0" is 1010. A text without a version reads as 0.
std::int32_t VersionNumberOf(std::string_view versionText);

// Whether candidate is a newer version than current: a larger number. A text without a
// version (number 0 or less) is never newer.
bool IsNewerVersion(std::string_view candidate, std::string_view current);

// Whether the running program's file should replace the installed one: when the installed
// number is 0 (missing, or without a version) or smaller than the running one.
bool ShouldReplaceInstalledCopy(std::string_view installedVersion, std::string_view runningVersion);
