#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>

#include "platform/GLibHandles.h"

namespace platform {

// Decodes a picture file's bytes (PNG, or an icon file) into a pixbuf for the toolkit's window
// and tray icons; null when there are none or they are not a picture.
GObjectPtr<GdkPixbuf> DecodePixbuf(const unsigned char* bytes, std::size_t size);

}  // namespace platform
