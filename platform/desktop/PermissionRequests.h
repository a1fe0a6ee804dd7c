#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/PagePermissions.h"

// For platform/ only: what the engine's permission requests and permission queries ask for.

namespace platform {

// What request asks for.
PagePermission PermissionOf(WebKitPermissionRequest* request);

// The permission a query of the page's Permissions API names ("notifications", "camera", ...).
PagePermission PermissionNamed(const char* name);

// The address of the document that made request, as far as the engine tells it: the top
// document's address for a pointer lock (which only the page as a whole gets), empty for
// everything else, whose frame the engine does not name.
std::string RequesterOf(WebKitPermissionRequest* request, WebKitWebView* view);

}  // namespace platform
