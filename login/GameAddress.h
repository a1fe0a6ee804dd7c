#pragma once

#include <string_view>

// Whether a navigation to url is the sign-in's hand-over to the game: its address contains
// "play_gamecode" anywhere (case-sensitive).
bool IsGameAddress(std::string_view url);
