/*
 * Keeps, in jar order, each cookie that has no expiry and passes the well-formed check; an empty
 * jar gives an empty result.
 */
#include "launcher/CookiesForGameHost.h"

std::vector<platform::WebCookie> CookiesForGameHost(const std::vector<platform::WebCookie>& jar) {
    std::vector<platform::WebCookie> chosen;
    for (const platform::WebCookie& cookie : jar) {
        if (!cookie.expires && platform::IsWellFormedCookie(cookie)) {
            chosen.push_back(cookie);
        }
    }
    return chosen;
}
