/*
 * Parses and edits profile text as lines that are views into the caller's text, each with its own
 * line end, so nothing is copied until output. FindSection finds a section's header and the lines
 * up to the next header. FindProfileValue scans those lines for the key. SetProfileValue rebuilds
 * the whole text, replacing or inserting one key line and copying every other line with its
 * original ending. Views from SplitLines and the parsers stay valid only while the passed text
 * does.
 */
#include "platform/ProfileText.h"

#include <vector>

namespace platform {
namespace {

// One line of the text; joining every body and ending in order gives the text back exactly, which
// SetProfileValue relies on.
struct Line {
    std::string_view body;    // without its line end
    std::string_view ending;  // "\r\n", "\n" or empty (the last line of the text)
};

// An empty text gives no lines, and a text ending in a line end gives no empty last line: "a\r\nb"
// yields {"a", "\r\n"} and {"b", ""}.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        std::string_view body = text.substr(0, lf);
        std::string_view ending = text.substr(lf, 1);
        if (!body.empty() && body.back() == '\r') {
            body.remove_suffix(1);
            ending = text.substr(lf - 1, 2);
        }
        lines.push_back({body, ending});
        text.remove_prefix(lf + 1);
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII letters only: adding 32 maps 'A'..'Z' onto 'a'..'z'; every other byte compares as
        // it is.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionHeader(std::string_view body) {
    body = Trim(body);
    if (body.size() < 2 || body.front() != '[') {
        return std::nullopt;
    }
    // Anything after the first ']' is ignored, so "[ Setting ] ; x" names Setting, and "[]" names
    // the empty section yet still counts as a header.
    const auto close = body.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(body.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view body) {
    const std::string_view trimmed = Trim(body);
    if (trimmed.empty() || trimmed.front() == ';') {
        return std::nullopt;
    }
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
    return KeyLine{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Where a section's lines are: the header's index and one past its last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionHeader(lines[i].body);
        if (name && EqualsIgnoringCase(*name, section)) {
            std::size_t end = i + 1;
            // The span stops at the next header line of any name, so a later section with the same
            // name is never searched.
            while (end < lines.size() && !SectionHeader(lines[end].body)) {
                ++end;
            }
            return SectionSpan{i, end};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
    const auto lines = SplitLines(text);
    const auto span = FindSection(lines, section);
    if (!span) {
        return std::nullopt;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto parsed = ParseKeyLine(lines[i].body);
        if (parsed && EqualsIgnoringCase(parsed->key, key)) {
            return std::string(Unquote(parsed->value));
        }
    }
    return std::nullopt;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const auto lines = SplitLines(text);
    // Text without any LF, empty text included, gets CR LF for new lines; otherwise one CR LF
    // anywhere is enough to choose CR LF.
    const bool crlf =
        text.find('\n') == std::string_view::npos || text.find("\r\n") != std::string_view::npos;
    const std::string_view newline = crlf ? "\r\n" : "\n";
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    std::string out;
    out.reserve(text.size() + keyLine.size() + section.size() + 8);
    auto appendLine = [&](std::string_view body, std::string_view ending) {
        out.append(body);
        out.append(ending);
    };
    // A line added after a last line that had no line end first ends that line.
    auto appendNewLine = [&](std::string_view body) {
        if (!out.empty() && out.back() != '\n') {
            out.append(newline);
        }
        appendLine(body, newline);
    };

    const auto span = FindSection(lines, section);
    if (!span) {
        out.append(text);
        appendNewLine("[" + std::string(section) + "]");
        appendNewLine(keyLine);
        return out;
    }

    std::optional<std::size_t> keyIndex;
    // lastContent starts at the header, so a section holding only blank lines gets the new key
    // right below its header, and trailing blank lines stay after the new key.
    std::size_t lastContent = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto parsed = ParseKeyLine(lines[i].body);
        // Only the first matching key line is rewritten; later duplicates are copied unchanged.
        if (!keyIndex && parsed && EqualsIgnoringCase(parsed->key, key)) {
            keyIndex = i;
        }
        if (!Trim(lines[i].body).empty()) {
            lastContent = i;
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (keyIndex && i == *keyIndex) {
            // The rewritten line keeps the old line's ending, so a key on the text's last line
            // without a line end still ends without one.
            appendLine(keyLine, lines[i].ending.empty() ? std::string_view() : lines[i].ending);
            continue;
        }
        appendLine(lines[i].body, lines[i].ending);
        if (!keyIndex && i == lastContent) {
            appendNewLine(keyLine);
        }
    }
    return out;
}

bool IsValidProfileName(std::string_view name) {
    // A name must be non-empty, have no surrounding blanks that reading would trim away, and hold
    // none of the characters that open or close a header, split a key from its value, begin a
    // comment or end a line.
    const std::string_view trimmed = Trim(name);
    return !trimmed.empty() && trimmed.size() == name.size() &&
           name.find_first_of("[]=\r\n;") == std::string_view::npos;
}

bool IsValidProfileValue(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace platform
