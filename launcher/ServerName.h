#pragma once

#include <string>
#include <string_view>

// The server name shown in the caption strip, taken from the game address's "svname"
// parameter: the percent escapes are decoded first and read as UTF-8, then the text after
// the first "svname" and one more character (normally "=") is kept up to the first "/".
// Nothing else is stripped, so "&x=2" after the name stays. Empty when there is no
// "svname" or nothing follows it. Bytes that are not valid UTF-8 after decoding become
// U+FFFD; an escaped NUL (%00) ends the decoded text.
std::string ServerNameFromGameUrl(std::string_view gameUrl);
