#pragma once

#include <minizip/unzip.h>

#include <cstddef>

// Feeds minizip's unzip interface from a block of memory. The block, and this object, must
// stay valid while the archive opened over them is open.
class ZipMemorySource {
public:
    ZipMemorySource(const void* data, std::size_t length);
    ZipMemorySource(const ZipMemorySource&) = delete;
    ZipMemorySource& operator=(const ZipMemorySource&) = delete;

    // Opens the archive over the block; null when it holds no zip archive.
    unzFile Open();

private:
    const unsigned char* m_data;
    std::size_t m_length;
    zlib_filefunc64_def m_functions{};
};
