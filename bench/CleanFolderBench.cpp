// clean_folder_bench FOLDER: runs the cache folder pass over FOLDER, its debug lines dropped,
// so that bench/run can time it against find -delete on an identical tree.
#include <cstdio>
#include <string>

#include "platform/CacheFolder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clean_folder_bench FOLDER\n");
        return 2;
    }
    if (!platform::CleanFolder(argv[1], [](const std::string&) {})) {
        std::fprintf(stderr, "clean_folder_bench: cannot list %s\n", argv[1]);
        return 1;
    }
    return 0;
}
