#pragma once

#include <string>

namespace platform {

// Opens an http or https address in the user's default web browser. Addresses of any other
// scheme are refused (false): a page must not be able to start other programs through them.
bool OpenInDefaultBrowser(const std::string& url);

}  // namespace platform
