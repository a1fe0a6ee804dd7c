#pragma once

#include <string>
#include <string_view>

namespace platform {

// An address as debug lines may show it: everything from its query or its fragment on (from
// the first "?" or "#", whichever comes first) is replaced by "…", since that is where sign-in
// tokens travel. An address with neither comes back as it is.
std::string AddressForLog(std::string_view address);

}  // namespace platform
