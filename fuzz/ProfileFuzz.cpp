// The profile (INI) text: reading a value, and setting one, which must read back and leave
// every other line as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ProfileText.h"

namespace {

struct Line {
    std::string_view body;
    std::string_view ending;
};

std::vector<Line> Lines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        const std::size_t bodyEnd = lf > 0 && text[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back({text.substr(0, bodyEnd), text.substr(bodyEnd, lf + 1 - bodyEnd)});
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// A line of the old text is kept when it is the same; its ending may only be added, to the
// last line, which had none. A CR that ended that line then becomes part of a CR LF.
bool Kept(const Line& old, const Line& now) {
    if (old.body == now.body && (old.ending == now.ending || old.ending.empty())) {
        return true;
    }
    return old.ending.empty() && old.body.ends_with('\r') && now.ending == "\r\n" &&
           now.body == old.body.substr(0, old.body.size() - 1);
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether body is a "key = value" line of key (names compare without ASCII case).
bool IsLineOfKey(std::string_view body, std::string_view key) {
    const std::string_view trimmed = TrimBlanks(body);
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    const std::string_view name = TrimBlanks(trimmed.substr(0, eq));
    if (name.size() != key.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (Lower(name[i]) != Lower(key[i])) {
            return false;
        }
    }
    return true;
}

// What reading gives for a written value: blanks around it go, and matching quotes.
std::string ReadForm(std::string_view value) {
    value = TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitAtNul(fuzz::AsText(data, size), 4);
    const std::string_view section = parts[0];
    const std::string_view key = parts[1];
    const std::string_view value = parts[2];
    const std::string_view text = parts[3];

    const auto found = platform::FindProfileValue(text, section, key);
    if (found) {
        FUZZ_CHECK(found->size() <= text.size(), fuzz::Shown(*found));
    }
    const std::string written = platform::SetProfileValue(text, section, key, value);
    if (!platform::IsValidProfileName(section) || !platform::IsValidProfileName(key) ||
        !platform::IsValidProfileValue(value)) {
        return 0;
    }

    const auto readBack = platform::FindProfileValue(written, section, key);
    FUZZ_CHECK(readBack.has_value(), fuzz::Shown(written));
    FUZZ_CHECK(*readBack == ReadForm(value), fuzz::Shown(*readBack) + " | " + fuzz::Shown(written));

    // The new text is the old one with one key line rewritten in place, or with the key line
    // (and, for a new section, its header) added: the lines before and after stay.
    const auto before = Lines(text);
    const auto after = Lines(written);
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && Kept(before[head], after[head])) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           Kept(before[before.size() - 1 - tail], after[after.size() - 1 - tail])) {
        ++tail;
    }
    const std::size_t dropped = before.size() - head - tail;
    const std::size_t added = after.size() - head - tail;
    FUZZ_CHECK(dropped <= 1 && added <= 2 && added >= dropped, fuzz::Shown(written));
    if (dropped == 1) {
        FUZZ_CHECK(IsLineOfKey(before[head].body, key), fuzz::Shown(before[head].body));
        FUZZ_CHECK(added == 1, fuzz::Shown(written));
    }
    // New lines end like the text's lines: LF when they all end in LF, else CR LF.
    const bool lfOnly =
        text.find('\n') != std::string_view::npos && text.find("\r\n") == std::string_view::npos;
    if (dropped == 0) {
        for (std::size_t i = head; i < head + added; ++i) {
            if (i + 1 < after.size() || !after[i].ending.empty()) {
                FUZZ_CHECK(after[i].ending == (lfOnly ? "\n" : "\r\n"), fuzz::Shown(written));
            }
        }
    }
    return 0;
}
