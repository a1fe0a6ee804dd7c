/*
 * Cuts an address at its first "?" or "#" and marks the cut with "…", for debug lines.
 */
#include "platform/AddressForLog.h"

namespace platform {

std::string AddressForLog(std::string_view address) {
    const std::size_t cut = address.find_first_of("?#");
    if (cut == std::string_view::npos) {
        return std::string(address);
    }
    return std::string(address.substr(0, cut)) + "…";
}

}  // namespace platform
