/*
 * Detects the sign-in page's hand-over address by its marker text.
 */
#include "login/GameAddress.h"

bool IsGameAddress(std::string_view url) {
    return url.find("play_gamecode") != std::string_view::npos;
}
