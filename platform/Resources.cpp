/*
 * Fetches resources compiled into the executable by path from GIO's registered resources and keeps
 * the returned GBytes in a ResourceBytes, whose Data and Size read straight from it.
 */
#include "platform/Resources.h"

#include <gio/gio.h>

#include <string>

namespace platform {

const unsigned char* ResourceBytes::Data() const {
    return static_cast<const unsigned char*>(g_bytes_get_data(m_bytes.get(), nullptr));
}

std::size_t ResourceBytes::Size() const {
    return g_bytes_get_size(m_bytes.get());
}

std::optional<ResourceBytes> LoadResourceBytes(std::string_view type, int id) {
    const std::string path = "/res/" + std::string(type) + "/" + std::to_string(id);
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // A null result means no registered resource has that path; no error object is requested.
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return ResourceBytes(GBytesPtr(bytes));
}

}  // namespace platform
