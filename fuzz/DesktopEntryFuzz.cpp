// Desktop entries: when the program writes one, the desktop's own reader must get back the name,
// the icon, and the target and its arguments exactly, with no field code left to expand.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "setup/DesktopEntry.h"

namespace {

// The argument words: the arguments text split at blanks.
std::vector<std::string> Words(std::string_view arguments) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while ((pos = arguments.find_first_not_of(' ', pos)) != std::string_view::npos) {
        const std::size_t end = std::min(arguments.find(' ', pos), arguments.size());
        words.emplace_back(arguments.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// A word of the command after the desktop's field codes: "%%" stands for "%", any other "%"
// would start a code that the desktop replaces. Nothing for such a word.
std::optional<std::string> WithoutFieldCodes(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%') {
            if (i + 1 >= word.size() || word[i + 1] != '%') {
                return std::nullopt;
            }
            ++i;
        }
        out += word[i];
    }
    return out;
}

std::string StringOf(GKeyFile* keys, const char* key) {
    char* value = g_key_file_get_string(keys, "Desktop Entry", key, nullptr);
    FUZZ_CHECK(value != nullptr, key);
    std::string text = value;
    g_free(value);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitAtNul(fuzz::AsText(data, size), 4);
    const std::string_view name = parts[0];
    const std::string_view target = parts[1];
    const std::string_view arguments = parts[2];
    const std::string_view icon = parts[3];

    const auto entry = FormatDesktopEntry(name, target, arguments, icon);
    const auto exec = FormatDesktopExec(target, arguments);
    FUZZ_CHECK(!entry || exec, fuzz::Shown(target));
    if (!entry) {
        return 0;
    }
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    const bool loaded = g_key_file_load_from_data(keys, entry->data(), entry->size(),
                                                  G_KEY_FILE_NONE, &error);
    FUZZ_CHECK(loaded, (error ? std::string(error->message) : std::string()) + ": " +
                           fuzz::Shown(*entry));
    FUZZ_CHECK(StringOf(keys, "Name") == name, fuzz::Shown(*entry));
    FUZZ_CHECK(StringOf(keys, "Icon") == icon, fuzz::Shown(*entry));
    const std::string command = StringOf(keys, "Exec");
    g_key_file_free(keys);

    int argc = 0;
    char** argv = nullptr;
    const bool parsed = g_shell_parse_argv(command.c_str(), &argc, &argv, &error);
    FUZZ_CHECK(parsed, (error ? std::string(error->message) : std::string()) + ": " +
                           fuzz::Shown(command));
    std::vector<std::string> expected{std::string(target)};
    for (auto& word : Words(arguments)) {
        expected.push_back(std::move(word));
    }
    std::vector<std::string> got;
    for (int i = 0; i < argc; ++i) {
        const auto word = WithoutFieldCodes(argv[i]);
        FUZZ_CHECK(word.has_value(), fuzz::Shown(command));
        got.push_back(*word);
    }
    g_strfreev(argv);
    FUZZ_CHECK(got == expected, fuzz::Shown(command));
    return 0;
}
