/*
 * Hashes a regular file with GLib's MD5 checksum, fed each chunk ReadFileInChunks delivers. On
 * success it appends the hex string.
 */
#include "update/FileDigest.h"

#include "platform/FileSystem.h"
#include "platform/GLibHandles.h"

bool ComputeFileMd5(const std::string& path, std::string& digest) {
    if (!platform::IsRegularFile(path)) {
        return false;
    }
    platform::GChecksumPtr checksum(g_checksum_new(G_CHECKSUM_MD5));
    const bool read = platform::ReadFileInChunks(path, [&](const char* data, std::size_t size) {
        g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(data),
                          static_cast<gssize>(size));
    });
    if (!read) {
        return false;
    }
    // Appended only after a complete read, so any earlier failure leaves digest as it was.
    digest += g_checksum_get_string(checksum.get());
    return true;
}
