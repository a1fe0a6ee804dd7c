#pragma once

#include <optional>
#include <string>
#include <string_view>

// The version check's request and the judgement of the server's answer. The server alone
// decides whether there is an update; the program only judges the answer's form.

// The check address: base + "/" + query + version. The version text is appended as it stands,
// except that characters an address cannot carry (blanks, as in "None VerSion Supprot", and
// other control or non-ASCII bytes) are percent-escaped, so the request stays valid and the
// server still reads the same text.
std::string FormatVersionCheckUrl(std::string_view base, std::string_view query,
                                  std::string_view version);

// The download address the answer names, or nothing for "no update": an answer of at most
// five characters (the empty one included), or one that reads as a negative decimal number
// (leading white space, an optional sign, digits), means no update; anything else is the
// address, unchanged (line breaks and blanks included).
std::optional<std::string> JudgeVersionAnswer(std::string_view answer);
