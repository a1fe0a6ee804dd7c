// Writes its argument vector, each element followed by a NUL, to $ARGV_PROBE_OUT; with
// $ARGV_PROBE_FDS set, also the descriptors above standard error it was started with, each
// followed by a blank, to the file that names.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Read before this program opens anything of its own.
std::string InheritedDescriptors() {
    std::string list;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return "unreadable";
    }
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != ::dirfd(folder)) {
            list += std::string(entry->d_name) + ' ';
        }
    }
    ::closedir(folder);
    return list;
}

bool WriteFile(const char* path, const std::string& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = std::getenv("ARGV_PROBE_OUT");
    if (out == nullptr) {
        return 2;
    }
    const std::string inherited = InheritedDescriptors();
    std::string vector;
    for (int i = 0; i < argc; ++i) {
        vector.append(argv[i], std::strlen(argv[i]) + 1);
    }
    if (!WriteFile(out, vector)) {
        return 3;
    }
    const char* fds = std::getenv("ARGV_PROBE_FDS");
    return fds == nullptr || WriteFile(fds, inherited) ? 0 : 4;
}
