// System-wide keys, for the GUI tests.
//
//   hotkey_probe ID=MODIFIERS:VIRTUALKEY ...
//       registers each key in the order given (an id given again replaces its key), printing
//       "registered ID" or "refused ID" for each, then "ready"; afterwards prints "pressed ID"
//       for every press. SIGUSR1 unregisters every id and prints "unregistered"; SIGTERM ends
//       the probe, which gives its keys back on the way out.
//   hotkey_probe --desktop ID=MODIFIERS:VIRTUALKEY
//       takes one key for the whole desktop as the launcher's boss key is taken (a key grab, or
//       the desktop portal's shortcut on a Wayland session), prints "ready", then "pressed ID"
//       for every press, grab or portal alike; the debug lines tell which it uses. SIGTERM ends
//       it, giving the key back.
//
// It shows no window of its own: the keys must reach it while other programs have the focus.
// Every line is flushed.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/desktop/DesktopHotkey.h"
#include "platform/desktop/GlobalHotkeys.h"
#include "platform/desktop/GuiToolkit.h"

namespace {

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

struct KeyArgument {
    int id = 0;
    unsigned modifiers = 0;
    unsigned virtualKey = 0;
};

std::optional<KeyArgument> ParseKey(const std::string& text) {
    const auto equals = text.find('=');
    const auto colon = text.find(':', equals);
    if (equals == std::string::npos || colon == std::string::npos) {
        return std::nullopt;
    }
    try {
        return KeyArgument{std::stoi(text.substr(0, equals)),
                           static_cast<unsigned>(std::stoul(text.substr(equals + 1))),
                           static_cast<unsigned>(std::stoul(text.substr(colon + 1)))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

guint QuitOnTerm(GMainLoop* loop) {
    return g_unix_signal_add(
        SIGTERM,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_CONTINUE;
        },
        loop);
}

int RunDesktopKey(const KeyArgument& key) {
    platform::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    {
        platform::DesktopHotkey hotkey(
            {.modifiers = key.modifiers,
             .virtualKey = key.virtualKey,
             .name = "probe-key",
             .description = "hotkey_probe's key " + std::to_string(key.id)},
            nullptr, [id = key.id] { Print("pressed " + std::to_string(id)); });
        const guint term = QuitOnTerm(loop.get());
        Print("ready");
        g_main_loop_run(loop.get());
        g_source_remove(term);
    }
    Print("ended");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    if (argc == 3 && std::string(argv[1]) == "--desktop") {
        const auto key = ParseKey(argv[2]);
        if (!key || !platform::InitGuiToolkit()) {
            std::fprintf(stderr, "hotkey_probe: no key or no display\n");
            return 2;
        }
        return RunDesktopKey(*key);
    }
    std::vector<KeyArgument> keys;
    for (int i = 1; i < argc; ++i) {
        const auto key = ParseKey(argv[i]);
        if (!key) {
            std::fprintf(stderr, "usage: hotkey_probe ID=MODIFIERS:VIRTUALKEY ...\n");
            return 2;
        }
        keys.push_back(*key);
    }
    if (!platform::InitGuiToolkit()) {
        std::fprintf(stderr, "hotkey_probe: cannot open the display\n");
        return 1;
    }
    platform::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    {
        platform::GlobalHotkeys hotkeys;
        hotkeys.SetHandler([](int id) { Print("pressed " + std::to_string(id)); });
        std::set<int> ids;
        for (const KeyArgument& key : keys) {
            const bool registered = hotkeys.Register(key.id, key.modifiers, key.virtualKey);
            Print((registered ? "registered " : "refused ") + std::to_string(key.id));
            ids.insert(key.id);
        }
        struct Unregistering {
            platform::GlobalHotkeys* hotkeys;
            std::set<int>* ids;
        } unregistering{&hotkeys, &ids};
        const guint usr1 = g_unix_signal_add(
            SIGUSR1,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<Unregistering*>(data);
                for (const int id : *self->ids) {
                    self->hotkeys->Unregister(id);
                }
                Print("unregistered");
                return G_SOURCE_CONTINUE;
            },
            &unregistering);
        const guint term = QuitOnTerm(loop.get());
        Print("ready");
        g_main_loop_run(loop.get());
        g_source_remove(usr1);
        g_source_remove(term);
    }
    Print("ended");
    return 0;
}
