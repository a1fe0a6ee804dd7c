#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/GLibHandles.h"

namespace platform {

// Bytes of a resource built into the executable, kept alive as long as this object.
class ResourceBytes {
public:
    explicit ResourceBytes(GBytesPtr bytes) : m_bytes(std::move(bytes)) {}
    const unsigned char* Data() const;
    std::size_t Size() const;

private:
    GBytesPtr m_bytes;
};

// The resource of the given type and number, e.g. ("PNG", 203) or ("ZIP", 269), stored
// at "/res/<type>/<id>"; nothing when the program carries no such resource.
std::optional<ResourceBytes> LoadResourceBytes(std::string_view type, int id);

}  // namespace platform
