/*
 * Decodes an in-memory picture with a GdkPixbufLoader and returns a new reference to the loader's
 * pixbuf, so the pixbuf outlives the loader. Empty input, a failed write or close, or no picture
 * gives null.
 */
#include "platform/desktop/Pixbuf.h"

namespace platform {

GObjectPtr<GdkPixbuf> DecodePixbuf(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    if (!loader || !gdk_pixbuf_loader_write(loader.get(), bytes, size, nullptr) ||
        !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
        return nullptr;
    }
    GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return GObjectPtr<GdkPixbuf>(picture != nullptr ? GDK_PIXBUF(g_object_ref(picture)) : nullptr);
}

}  // namespace platform
