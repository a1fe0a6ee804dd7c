#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace platform {

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct GChecksumDeleter {
    void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GChecksumPtr = std::unique_ptr<GChecksum, GChecksumDeleter>;

}  // namespace platform
