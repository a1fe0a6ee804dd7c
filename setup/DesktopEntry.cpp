/*
 * Builds freedesktop desktop-entry text and writes it as executable shortcut files. Text is first
 * checked with IsWritable, the Exec line is built by quoting words with QuoteWord, doubling '%'
 * and then escaping the whole value, and FormatDesktopEntry assembles the fixed keys around it.
 * CreateShortcut strips ".desktop" for the shown name, picks the icon beside the target, and
 * writes the file.
 */
#include "setup/DesktopEntry.h"

#include <algorithm>
#include <vector>

#include "app/StringTable.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"
#include "platform/XdgFolders.h"

namespace {

constexpr std::string_view kEntrySuffix = ".desktop";

// Characters that make a command-line word need quotes.
constexpr std::string_view kReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

// Treats bytes below 0x20 and DEL as control; UTF-8 continuation bytes are 0x80 and up, so they
// pass.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// Whether text can stand in a string value at all: the file is UTF-8, and of the control
// characters only tab, newline and carriage return have escapes.
bool IsWritable(std::string_view text) {
    for (char c : text) {
        if (IsControl(c) && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    // The text is valid UTF-8 exactly when making it valid changes nothing.
    return platform::MakeValidUtf8(text) == text;
}

// always forces quotes for the target. Example: "$HOME" holds '$', so it becomes "\$HOME" in
// quotes; "1" stays bare.
std::string QuoteWord(std::string_view word, bool always) {
    const bool needsQuotes =
        always || word.empty() || word.find_first_of(kReservedCharacters) != std::string_view::npos;
    if (!needsQuotes) {
        return std::string(word);
    }
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

// The escapes of a string value; a leading blank would be taken for spacing after "=".
std::string EscapeStringValue(std::string_view text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case ' ':
                // Only a space at index 0 becomes \s; an Exec value never starts with one because
                // the target is quoted.
                escaped += i == 0 ? "\\s" : " ";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Only spaces split, and runs of them collapse: "a  b " gives "a" and "b". A tab stays inside a
// word, where it forces quotes.
std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        // find gives npos for the last word, and min clamps that to the end.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

std::string_view WithoutEntrySuffix(std::string_view name) {
    // The strict > keeps a bare ".desktop" whole, so the entry name never becomes empty.
    if (name.size() > kEntrySuffix.size() && name.ends_with(kEntrySuffix)) {
        name.remove_suffix(kEntrySuffix.size());
    }
    return name;
}

}  // namespace

std::optional<std::string> FormatDesktopExec(std::string_view target, std::string_view arguments) {
    if (target.empty() || !IsWritable(target) || !IsWritable(arguments)) {
        return std::nullopt;
    }
    // Example: target /g/run with arguments "1" gives "/g/run" 1.
    std::string line = QuoteWord(target, true);
    for (std::string_view word : SplitAtBlanks(arguments)) {
        line += ' ';
        line += QuoteWord(word, false);
    }
    // A lone "%" would start a field code, which the desktop would replace.
    std::string withPercents;
    for (char c : line) {
        withPercents += c;
        if (c == '%') {
            withPercents += '%';
        }
    }
    // Escaping runs last, so a backslash added by QuoteWord is doubled: "\$HOME" is stored as
    // "\\$HOME".
    return EscapeStringValue(withPercents);
}

std::optional<std::string> FormatDesktopEntry(std::string_view name, std::string_view target,
                                              std::string_view arguments, std::string_view icon) {
    const auto exec = FormatDesktopExec(target, arguments);
    // The Exec line is formatted first, so the target and arguments are checked before the name
    // and icon.
    if (!exec || name.empty() || !IsWritable(name) || !IsWritable(icon)) {
        return std::nullopt;
    }
    std::string text = "[Desktop Entry]\n";
    text += "Version=1.4\n";
    text += "Type=Application\n";
    text += "Name=" + EscapeStringValue(name) + "\n";
    text += "Exec=" + *exec + "\n";
    text += "Icon=" + EscapeStringValue(icon) + "\n";
    text += "Terminal=false\n";
    text += "Categories=Game;\n";
    return text;
}

std::string ShortcutIconFor(std::string_view target, bool withUninstallIcon) {
    return platform::FolderOf(target) +
           (withUninstallIcon ? "/res/uninstall.ico" : "/res/orvenna.png");
}

bool CreateShortcut(const std::string& target, const std::string& arguments,
                    const std::string& folder, const std::string& name, bool withUninstallIcon) {
    const auto text = FormatDesktopEntry(WithoutEntrySuffix(name), target, arguments,
                                         ShortcutIconFor(target, withUninstallIcon));
    if (!text) {
        return false;
    }
    // The path keeps the ".desktop" ending; only the shown Name drops it.
    const std::string path = folder + "/" + name;
    // An entry rewritten over one without execute bits keeps its old mode; the bits are
    // added afterwards so that the desktop still starts it.
    return platform::ReplaceFileContents(path, *text, 0755) && platform::AddExecutePermission(path);
}

std::string GetDesktopShortcutName() {
    // The publisher, then the title in 《》, then the ending; both texts come from the string table.
    return LoadStringResource(ids::kPublisherSite) + "《" + LoadStringResource(ids::kGameTitle) +
           "》" + std::string(kEntrySuffix);
}

std::string GetPlayShortcutName() {
    return LoadStringResource(ids::kGameTitle) + std::string(kEntrySuffix);
}

std::string GetUninstallShortcutName() {
    return LoadStringResource(ids::kUninstallName) + std::string(kEntrySuffix);
}
