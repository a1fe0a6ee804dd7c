#pragma once

// Helpers shared by the fuzz targets: a property check that stops the run with a message, the
// splitting of one input into several texts, and a temporary path of the process's own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// A property that must hold for every input; a failure ends the process so that the fuzzer
// keeps the input (and the replay test fails).
#define FUZZ_CHECK(condition, what)                                                       \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "%s:%d: property failed: %s (%s)\n", __FILE__, __LINE__, \
                         #condition, std::string(what).c_str());                          \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)

namespace fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first count - 1 NUL bytes: count parts, the last one taking the rest
// (NUL bytes included); missing parts are empty.
inline std::vector<std::string_view> SplitAtNul(std::string_view input, std::size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const auto nul = input.find('\0');
        if (nul == std::string_view::npos) {
            break;
        }
        parts.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    parts.push_back(input);
    parts.resize(count);
    return parts;
}

// A path of this process's own in the temporary folder: <TMPDIR or /tmp>/orvenna-<what>-<pid>.
inline std::string ProcessTempPath(std::string_view what) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/orvenna-" + std::string(what) + "-" +
           std::to_string(::getpid());
}

// A printable form of bytes for failure messages.
inline std::string Shown(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace fuzz
