/*
 * Writes debug lines to GLib's structured log, which can be routed to standard error.
 */
#include "platform/DebugOutput.h"

#include <glib.h>

#include <string>

namespace platform {

void RouteLogToStandardError() {
    g_log_writer_default_set_use_stderr(TRUE);
}

void DebugOutput(std::string_view text) {
    const std::string message(text);
    // Passing the text through "%s" keeps any '%' in it literal.
    g_log_structured(kLogDomain, G_LOG_LEVEL_DEBUG, "MESSAGE", "%s", message.c_str());
}

}  // namespace platform
