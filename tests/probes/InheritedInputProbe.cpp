// Takes the bytes its parent handed over in $INHERITED_INPUT_VARIABLE's pipe and writes to the
// file its only argument names: "taken" or "none", whether the variable was still set and the
// inherited descriptor still open afterwards ("1"/"0" each), a line break, then the bytes.
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/InheritedInput.h"

int main(int argc, char** argv) {
    const char* variable = std::getenv("INHERITED_INPUT_VARIABLE");
    if (argc != 1 || variable == nullptr) {
        return 2;
    }
    const char* named = std::getenv(variable);
    const int fd = named != nullptr ? std::atoi(named) : -1;
    const auto input =
        platform::TakeInheritedInput(variable, 1 << 20, std::chrono::milliseconds(10000));
    // Looked at before the output file takes the lowest free descriptor.
    const bool stillSet = std::getenv(variable) != nullptr;
    const bool stillOpen = fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
    std::ofstream out(argv[0], std::ios::binary);
    out << (input ? "taken" : "none") << (stillSet ? '1' : '0') << (stillOpen ? '1' : '0') << '\n'
        << input.value_or("");
    return out.good() ? 0 : 3;
}
