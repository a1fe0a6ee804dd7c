/*
 * Opens web addresses in the desktop's default browser through GIO, after checking the scheme. It
 * logs why an address was not opened.
 */
#include "platform/DefaultBrowser.h"

#include <gio/gio.h>

#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"

namespace platform {

bool OpenInDefaultBrowser(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());  // interned, lower case
    // A missing scheme becomes empty, which the check below refuses.
    const std::string name = scheme != nullptr ? scheme : "";
    if (name != "http" && name != "https") {
        DebugOutput("not opened in the browser (not a web address): " + url);
        return false;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // Takes ownership of the error so it is freed on return.
        const GErrorPtr owned(error);
        DebugOutput("the default browser did not open " + url + ": " +
                    (owned ? owned->message : "unknown error"));
        return false;
    }
    return true;
}

}  // namespace platform
