#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

// Owning pointers for the GLib handles the program keeps: each frees its handle with the
// matching GLib call when it goes.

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
struct GMainLoopDeleter {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct GVariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GChecksumPtr = std::unique_ptr<GChecksum, GChecksumDeleter>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopDeleter>;
// Holds one reference to a GVariant; a floating one must be sunk first (g_variant_ref_sink).
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

// Holds one reference to a GObject of type T.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// Takes ownership of object: a floating reference is sunk, a full one is adopted as it is.
template <typename T>
GObjectPtr<T> AdoptObject(T* object) {
    if (object != nullptr && g_object_is_floating(object)) {
        g_object_ref_sink(object);
    }
    return GObjectPtr<T>(object);
}

}  // namespace platform
