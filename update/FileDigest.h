#pragma once

#include <string>

// Appends the MD5 digest of the file at path to digest as 32 lower-case hexadecimal digits
// (the same text md5sum prints). False, with digest unchanged, when the file cannot be read.
bool ComputeFileMd5(const std::string& path, std::string& digest);
