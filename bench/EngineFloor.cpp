// The engine's floor: one window holding one web view of the engine the launcher uses, loading
// one address. What the launcher costs is measured against it.
//
//   engine_floor [--render=VALUE] URL
//
// Without --render the view draws as the engine does by default. With it, the view draws as
// the launcher's would with `render=VALUE` in its settings file (auto, gpu or software): the
// launcher's own choice, made from the same setting and machine by the same code, so that the
// floor and the launcher are held against each other on the same rendering path.
//
// The window fills the screen's work area; closing it ends the program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RenderingChoice.h"
#include "platform/desktop/RenderingFacts.h"
#include "platform/desktop/WebView.h"

namespace {

constexpr std::string_view kRenderOption = "--render=";

struct Arguments {
    std::optional<std::string> render;  // the setting's value, when the option is there
    std::string url;
};

std::optional<Arguments> ParseArguments(int argc, char** argv) {
    Arguments arguments;
    int next = 1;
    if (next < argc && std::string_view(argv[next]).starts_with(kRenderOption)) {
        arguments.render = std::string(std::string_view(argv[next]).substr(kRenderOption.size()));
        ++next;
    }
    if (next + 1 != argc) {
        return std::nullopt;
    }
    arguments.url = argv[next];
    return arguments;
}

// As the launcher's start does, before the engine starts: reads the machine only when the
// setting leaves the choice to it.
void ChooseRenderingAsLauncher(const std::string& setting) {
    const platform::RenderingChoice choice = platform::ChooseRendering(
        platform::ParseRenderingSetting(setting), platform::ReadRenderingFacts);
    std::fprintf(stderr, "engine_floor: %s\n", platform::RenderingDebugLine(choice).c_str());
    platform::ConfigureRendering(choice.path);
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "engine_floor: cannot open the display\n");
        return 1;
    }
    const std::optional<Arguments> arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: engine_floor [--render=auto|gpu|software] URL\n");
        return 2;
    }
    if (arguments->render) {
        ChooseRenderingAsLauncher(*arguments->render);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "engine floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_maximize(GTK_WINDOW(window));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new();
    if (arguments->render) {
        platform::ApplyConfiguredRendering(view);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), arguments->url.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
