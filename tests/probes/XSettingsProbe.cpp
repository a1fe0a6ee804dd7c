// The smallest XSETTINGS daemon: it owns the screen's settings selection and offers one
// setting, Gdk/WindowScalingFactor, as the daemon of a GTK desktop does when its scale is set.
// Every SIGUSR1 switches the scale between 1 and 2, as a user changing the desktop's scale.
//
// usage: xsettings_probe SCALE     prints "scale N" each time the setting is in place
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kName[] = "Gdk/WindowScalingFactor";

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);  // in this machine's order, which the first byte names
    out.insert(out.end(), bytes, bytes + 4);
}

// The _XSETTINGS_SETTINGS property: byte order, serial, one integer setting.
std::vector<unsigned char> Settings(int scale, std::uint32_t serial) {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    std::vector<unsigned char> out = {static_cast<unsigned char>(first == 1 ? LSBFirst : MSBFirst),
                                      0, 0, 0};
    Put32(out, serial);
    Put32(out, 1);
    const std::uint16_t nameLength = sizeof kName - 1;
    out.push_back(0);  // an integer
    out.push_back(0);
    unsigned char length[2];
    std::memcpy(length, &nameLength, 2);
    out.insert(out.end(), length, length + 2);
    out.insert(out.end(), kName, kName + nameLength);
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
    Put32(out, serial);  // the serial of its last change
    Put32(out, static_cast<std::uint32_t>(scale));
    return out;
}

void Publish(Display* display, Window manager, int scale, std::uint32_t serial) {
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    const std::vector<unsigned char> data = Settings(scale, serial);
    XChangeProperty(display, manager, property, property, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
    XSync(display, False);
    std::printf("scale %d\n", scale);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xsettings_probe SCALE\n");
        return 2;
    }
    int scale = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xsettings_probe: no display\n");
        return 1;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Window manager = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    std::uint32_t serial = 1;
    Publish(display, manager, scale, serial);
    const Atom selection =
        XInternAtom(display, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
    XSetSelectionOwner(display, selection, manager, CurrentTime);
    // Clients that are already there learn of the manager from this message.
    XClientMessageEvent announce{};
    announce.type = ClientMessage;
    announce.window = root;
    announce.message_type = XInternAtom(display, "MANAGER", False);
    announce.format = 32;
    announce.data.l[0] = CurrentTime;
    announce.data.l[1] = static_cast<long>(selection);
    announce.data.l[2] = static_cast<long>(manager);
    XSendEvent(display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&announce));
    XSync(display, False);

    pollfd watched[2] = {{signalFd, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    while (poll(watched, 2, -1) >= 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);  // nothing to answer: the events are only drained
        }
        if ((watched[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == sizeof info) {
                scale = scale == 1 ? 2 : 1;
                Publish(display, manager, scale, ++serial);
            }
        }
        if ((watched[1].revents & (POLLHUP | POLLERR)) != 0) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
