#pragma once

#include <vector>

#include "platform/CookieRecords.h"

// The cookies of the login's engine that the game host is handed before it asks for the game
// page: the session cookies (no expiry), which live only in the launcher's engine, of every
// kind (HttpOnly, SameSite, host-only or for a domain), in their order. Cookies with an expiry
// reach the host through the cookie store both engines share, which also keeps whatever the
// game has since changed of them: a host started again must not get an older value back.
// Ill-formed cookies are left out.
std::vector<platform::WebCookie> CookiesForGameHost(const std::vector<platform::WebCookie>& jar);
