// Window messages between processes, for the GUI tests: one side of a conversation each.
//
//   message_probe receive [--call-back MESSAGE]
//       shows a window named "message_probe" and answers what reaches it: prints "got M W L"
//       for each message and answers W * 2 + 1 (modulo 2^32). WM_CLOSE (16) is answered 0 and
//       destroys the window and its receiver from inside the handler, as the game host does,
//       and ends the probe. With --call-back, MESSAGE is answered from inside its handler by
//       sending WM_GAMEWND_FIT with wParam 7 back to the window whose id is its wParam (prints
//       "called back reply R" or "called back no reply") and answering R + 1000.
//   message_probe socket
//       as receive, but the 500 x 420 window is filled by an embedding socket, which is the
//       window that receives and whose id is printed: the launcher's holding area, for a game
//       host to live in.
//   message_probe send XID MESSAGE WPARAM [LPARAM] [--timeout MS]
//       sends and prints "reply R" or "no reply", then ends with 0. WPARAM "self" is the id of
//       the probe's own (hidden) window, which answers like the receiver's while the probe waits.
//   message_probe post XID MESSAGE WPARAM [LPARAM]
//       posts and prints "posted" or "not posted".
//   --once-gone (send and post) prints "waiting" and sends or posts only once window XID is
//       gone: this probe's own windows then cannot take over its id, which the X server hands
//       out again to the next client that connects.
//   message_probe self
//       sends WM_GAMEWND_FIT with wParam 20 to its own window, prints the reply, then posts
//       WM_CLOSE to itself and ends when that arrives.
//   message_probe watch XID [INTERVAL_MS] [--stop-after MS]
//       prints "watching", then "gone" when window XID is gone, and ends. With --stop-after the
//       watch is given up after MS, which prints "stopped" and ends the probe.
//
// Every mode first prints "xid N", the id of its own window, and every line is flushed.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gamehost/GameHostMessages.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/MainLoop.h"
#include "platform/SignalConnection.h"
#include "platform/WindowMessageCodec.h"
#include "platform/XWindowId.h"
#include "platform/desktop/Embedding.h"
#include "platform/desktop/GuiToolkit.h"
#include "platform/desktop/WindowMessages.h"
#include "platform/desktop/WindowWatch.h"

using namespace std::chrono_literals;
using platform::WindowMessage;
using platform::XWindowId;

namespace {

constexpr auto kDefaultTimeout = 5s;
constexpr std::int32_t kCallBackParam = 7;
constexpr std::int32_t kCallBackOffset = 1000;

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string ReplyText(const std::string& prefix, const std::optional<std::int32_t>& reply) {
    return reply ? prefix + "reply " + std::to_string(*reply) : prefix + "no reply";
}

// A window id as the command line gives it, in any base. An id over 32 bits is no window: cut
// short, it could name one.
XWindowId ParseXid(const std::string& text) {
    const unsigned long long id = std::stoull(text, nullptr, 0);
    return id <= UINT32_MAX ? XWindowId(static_cast<std::uint32_t>(id)) : XWindowId();
}

// Wraps like the 32-bit values on the wire do.
std::int32_t Wrapped(long long value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

struct Arguments {
    std::vector<std::string> words;
    std::optional<long long> timeoutMs;
    std::optional<std::uint32_t> callBack;
    std::optional<long long> stopAfterMs;
    bool onceGone = false;
};

std::optional<Arguments> Parse(int argc, char** argv) {
    Arguments arguments;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const bool hasValue = i + 1 < argc;
            if (arg == "--timeout" && hasValue) {
                arguments.timeoutMs = std::stoll(argv[++i]);
            } else if (arg == "--call-back" && hasValue) {
                arguments.callBack = static_cast<std::uint32_t>(std::stoul(argv[++i]));
            } else if (arg == "--once-gone") {
                arguments.onceGone = true;
            } else if (arg == "--stop-after" && hasValue) {
                arguments.stopAfterMs = std::stoll(argv[++i]);
            } else {
                arguments.words.push_back(arg);
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (arguments.words.empty()) {
        return std::nullopt;
    }
    return arguments;
}

// The probe's window, with a receiver on it for the whole run.
class ProbeWindow {
public:
    // holdsSocket: the window is filled by an embedding socket, which takes the messages.
    explicit ProbeWindow(bool shown, bool holdsSocket = false)
        : m_window(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
        gtk_window_set_title(GTK_WINDOW(m_window), "message_probe");
        gtk_window_set_default_size(GTK_WINDOW(m_window), 240, 120);
        if (holdsSocket) {
            m_socket = std::make_unique<platform::EmbedSocket>();
            gtk_container_add(GTK_CONTAINER(m_window), m_socket->Widget());
            gtk_window_set_default_size(GTK_WINDOW(m_window), 500, 420);
        }
        m_close = platform::SignalConnection::Connect<gboolean(GtkWidget*, GdkEvent*)>(
            m_window, "delete-event", FALSE, [this](GtkWidget*, GdkEvent*) {
                Quit();
                return TRUE;
            });
        if (shown) {
            gtk_widget_show_all(m_window);
        }
        m_receiver = std::make_unique<platform::WindowMessageReceiver>(m_socket ? m_socket->Widget()
                                                                                : m_window);
        Print("xid " + Xid().ToString());
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;
    ~ProbeWindow() { Destroy(); }

    XWindowId Xid() const { return m_socket ? m_socket->Id() : platform::XidOf(m_window); }

    // Answers as the receiver mode describes; callBack, when set, is the message answered by
    // sending back.
    void Answer(std::optional<std::uint32_t> callBack) {
        m_receiver->SetHandler([this, callBack](const WindowMessage& message) {
            Print("got " + std::to_string(message.message) + " " + std::to_string(message.wParam) +
                  " " + std::to_string(message.lParam));
            if (message.message == kWmClose) {
                // as the game host does: the window and its receiver go inside the handler
                Destroy();
                Quit();
                return 0;
            }
            if (callBack && message.message == *callBack) {
                const auto reply = platform::SendWindowMessage(
                    XWindowId(static_cast<std::uint32_t>(message.wParam)),
                    {kWmGameWndFit, kCallBackParam, 0}, kDefaultTimeout);
                Print(ReplyText("called back ", reply));
                return reply ? Wrapped(static_cast<long long>(*reply) + kCallBackOffset) : -1;
            }
            return Wrapped(static_cast<long long>(message.wParam) * 2 + 1);
        });
    }

    // Runs the main loop until Quit; first runs start, from inside the loop.
    void Run(std::function<void()> start = {}) {
        if (start) {
            m_start = platform::SourceId::Timeout(0, [start = std::move(start)] {
                start();
                return false;
            });
        }
        g_main_loop_run(m_loop.get());
    }
    void Quit() { g_main_loop_quit(m_loop.get()); }

private:
    void Destroy() {
        m_receiver.reset();
        m_close.Disconnect();
        if (m_window != nullptr) {
            gtk_widget_destroy(std::exchange(m_window, nullptr));
        }
    }

    GtkWidget* m_window;
    platform::GMainLoopPtr m_loop{g_main_loop_new(nullptr, FALSE)};
    platform::SignalConnection m_close;
    std::unique_ptr<platform::EmbedSocket> m_socket;
    std::unique_ptr<platform::WindowMessageReceiver> m_receiver;
    platform::SourceId m_start;
};

struct Target {
    XWindowId xid;
    WindowMessage message;
};

std::optional<Target> ParseTarget(const std::vector<std::string>& words, XWindowId self) {
    if (words.size() < 4 || words.size() > 5) {
        return std::nullopt;
    }
    try {
        Target target;
        target.xid = ParseXid(words[1]);
        target.message.message = static_cast<std::uint32_t>(std::stoul(words[2]));
        target.message.wParam = words[3] == "self" ? static_cast<std::int32_t>(self.Value())
                                                   : Wrapped(std::stoll(words[3]));
        target.message.lParam = words.size() == 5 ? Wrapped(std::stoll(words[4])) : 0;
        return target;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int Receive(const Arguments& arguments, bool holdsSocket) {
    ProbeWindow window(true, holdsSocket);
    window.Answer(arguments.callBack);
    window.Run();
    return 0;
}

int SendOrPost(const Arguments& arguments, bool send) {
    ProbeWindow window(false);
    window.Answer(std::nullopt);
    const auto target = ParseTarget(arguments.words, window.Xid());
    if (!target) {
        return 2;
    }
    const auto timeout = std::chrono::milliseconds(arguments.timeoutMs.value_or(
        std::chrono::duration_cast<std::chrono::milliseconds>(kDefaultTimeout).count()));
    auto deliver = [&] {
        if (send) {
            Print(
                ReplyText("", platform::SendWindowMessage(target->xid, target->message, timeout)));
        } else {
            Print(platform::PostWindowMessage(target->xid, target->message) ? "posted"
                                                                            : "not posted");
        }
        window.Quit();
    };
    std::unique_ptr<platform::WindowWatch> watch;
    if (arguments.onceGone) {
        watch = std::make_unique<platform::WindowWatch>(target->xid, deliver, 50ms);
        Print("waiting");
        window.Run();
    } else {
        window.Run(deliver);
    }
    return 0;
}

int SendToSelf() {
    ProbeWindow window(false);
    window.Answer(std::nullopt);
    window.Run([&] {
        Print(ReplyText("", platform::SendWindowMessage(window.Xid(), {kWmGameWndFit, 20, 0},
                                                        kDefaultTimeout)));
        Print(platform::PostWindowMessage(window.Xid(), {kWmClose, 0, 0}) ? "posted"
                                                                          : "not posted");
    });
    return 0;
}

int Watch(const Arguments& arguments) {
    const auto& words = arguments.words;
    if (words.size() < 2 || words.size() > 3) {
        return 2;
    }
    XWindowId xid;
    std::chrono::milliseconds interval = platform::WindowWatch::kDefaultInterval;
    try {
        xid = ParseXid(words[1]);
        if (words.size() == 3) {
            interval = std::chrono::milliseconds(std::stoll(words[2]));
        }
    } catch (const std::exception&) {
        return 2;
    }
    ProbeWindow window(false);
    auto watch = std::make_unique<platform::WindowWatch>(
        xid,
        [&] {
            Print("gone");
            window.Quit();
        },
        interval);
    Print("watching");
    platform::SourceId stopper;
    if (arguments.stopAfterMs) {
        stopper = platform::SourceId::Timeout(static_cast<guint>(*arguments.stopAfterMs), [&] {
            watch.reset();
            Print("stopped");
            window.Quit();
            return false;
        });
    }
    window.Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    const auto arguments = Parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr,
                     "usage: message_probe receive [--call-back MESSAGE]\n"
                     "       message_probe socket\n"
                     "       message_probe send XID MESSAGE WPARAM|self [LPARAM] [--timeout MS] "
                     "[--once-gone]\n"
                     "       message_probe post XID MESSAGE WPARAM|self [LPARAM] [--once-gone]\n"
                     "       message_probe self\n"
                     "       message_probe watch XID [INTERVAL_MS] [--stop-after MS]\n");
        return 2;
    }
    if (!platform::InitGuiToolkit()) {
        std::fprintf(stderr, "message_probe: cannot open the display\n");
        return 1;
    }
    const std::string& mode = arguments->words[0];
    if (mode == "receive" || mode == "socket") {
        return Receive(*arguments, mode == "socket");
    }
    if (mode == "send" || mode == "post") {
        return SendOrPost(*arguments, mode == "send");
    }
    if (mode == "self") {
        return SendToSelf();
    }
    if (mode == "watch") {
        return Watch(*arguments);
    }
    std::fprintf(stderr, "message_probe: unknown mode %s\n", mode.c_str());
    return 2;
}
