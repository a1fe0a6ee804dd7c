// Prints the folders GLib resolves for this environment, one "name=path" a line, so a test can
// check what a GLib program of the session really gets.
#include <glib.h>

#include <cstdio>

int main() {
    const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    std::printf("home=%s\n", g_get_home_dir());
    std::printf("data=%s\n", g_get_user_data_dir());
    std::printf("config=%s\n", g_get_user_config_dir());
    std::printf("cache=%s\n", g_get_user_cache_dir());
    std::printf("runtime=%s\n", g_get_user_runtime_dir());
    std::printf("desktop=%s\n", desktop != nullptr ? desktop : "");
    return 0;
}
