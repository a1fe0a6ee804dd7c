// Writes its argument vector, each element followed by a NUL, to $ARGV_PROBE_OUT.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* out = std::getenv("ARGV_PROBE_OUT");
    if (out == nullptr) {
        return 2;
    }
    FILE* file = std::fopen(out, "wb");
    if (file == nullptr) {
        return 3;
    }
    for (int i = 0; i < argc; ++i) {
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
    }
    return std::fclose(file) == 0 ? 0 : 4;
}
