#include "platform/desktop/WindowMessages.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/MainLoop.h"

namespace platform {
namespace {

constexpr const char* kMessageAtom = "_ORVENNA_WINDOW_MESSAGE";

// X window ids fit in 29 bits. 0 and 1 are no windows to XSendEvent but stand for the window
// under the pointer and the window with the focus: a message must never land there by mistake.
constexpr std::uint32_t kMaxXid = 0x1fffffff;
bool IsWindowId(XWindowId xid) {
    return xid.Value() > 1 && xid.Value() <= kMaxXid;
}

GdkDisplay* X11Display() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

// The words of one of our messages; nothing for any other event.
std::optional<WindowMessageWords> WordsOf(GdkDisplay* display, const GdkXEvent* native) {
    const auto& event = *static_cast<const XEvent*>(native);
    if (event.type != ClientMessage || event.xclient.format != 32 ||
        event.xclient.message_type !=
            gdk_x11_get_xatom_by_name_for_display(display, kMessageAtom)) {
        return std::nullopt;
    }
    WindowMessageWords words{};
    std::copy(event.xclient.data.l, event.xclient.data.l + words.size(), words.begin());
    return words;
}

// The target may be gone by now, whatever we knew of it a moment ago, and an X error nobody
// traps ends a GTK process. The pop waits for the server's verdict, so a vanished window shows
// here, at once, and the request has left the connection when this returns.
bool SendWords(GdkDisplay* display, unsigned long target, const WindowMessageWords& words) {
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = xdisplay;
    event.xclient.window = target;
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, kMessageAtom);
    event.xclient.format = 32;
    std::copy(words.begin(), words.end(), event.xclient.data.l);
    gdk_x11_display_error_trap_push(display);
    // No event mask: the event goes to the client that made the window, whatever it selected.
    const Status converted = XSendEvent(xdisplay, target, False, NoEventMask, &event);
    const gint error = gdk_x11_display_error_trap_pop(display);
    return converted != 0 && error == 0;
}

std::uint32_t NextSerial() {
    static std::uint32_t last = 0;
    if (++last == 0) {
        ++last;  // 0 marks a posted message
    }
    return last;
}

struct GdkWindowDestroyer {
    void operator()(GdkWindow* window) const { gdk_window_destroy(window); }  // drops our ref
};
using OwnedGdkWindow = std::unique_ptr<GdkWindow, GdkWindowDestroyer>;

// Where the answer to one sent message comes back: a hidden window of its own for each send.
// An answer can then never be taken for another send's, a handler that sends while we wait
// gets its own, and an answer that comes after the time-out finds no window and is dropped by
// the server rather than by us.
class ReplyPort {
public:
    explicit ReplyPort(GdkDisplay* display) : m_display(display) {
        GdkWindowAttr attributes{};
        attributes.wclass = GDK_INPUT_ONLY;
        attributes.window_type = GDK_WINDOW_TEMP;
        attributes.x = -1;
        attributes.y = -1;
        attributes.width = 1;
        attributes.height = 1;
        m_window.reset(
            gdk_window_new(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                           &attributes, GDK_WA_X | GDK_WA_Y));
        gdk_window_add_filter(m_window.get(), &ReplyPort::Filter, this);
    }
    ReplyPort(const ReplyPort&) = delete;
    ReplyPort& operator=(const ReplyPort&) = delete;
    ~ReplyPort() { gdk_window_remove_filter(m_window.get(), &ReplyPort::Filter, this); }

    std::uint32_t Xid() const {
        return static_cast<std::uint32_t>(gdk_x11_window_get_xid(m_window.get()));
    }

    // Runs a main loop of its own until the answer to serial has come or timeout has passed.
    std::optional<std::int32_t> Wait(std::uint32_t message, std::uint32_t serial,
                                     std::chrono::milliseconds timeout) {
        m_message = message;
        m_serial = serial;
        GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
        m_loop = loop.get();
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, G_MAXUINT);
        // An outer send's loop may be quit while this one runs; it then ends as soon as this
        // one has returned.
        SourceId timer = SourceId::Timeout(static_cast<guint>(ms), [this] {
            g_main_loop_quit(m_loop);
            return false;
        });
        g_main_loop_run(loop.get());
        m_loop = nullptr;
        return m_answer;
    }

private:
    static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<ReplyPort*>(data);
        const auto words = WordsOf(self->m_display, native);
        if (!words) {
            return GDK_FILTER_CONTINUE;
        }
        const auto reply = DecodeReply(*words);
        if (reply && reply->serial == self->m_serial && reply->message == self->m_message &&
            !self->m_answer && self->m_loop != nullptr) {
            self->m_answer = reply->result;
            g_main_loop_quit(self->m_loop);
        }
        return GDK_FILTER_REMOVE;
    }

    GdkDisplay* m_display;
    OwnedGdkWindow m_window;
    GMainLoop* m_loop = nullptr;  // while waiting
    std::uint32_t m_message = 0;
    std::uint32_t m_serial = 0;
    std::optional<std::int32_t> m_answer;
};

}  // namespace

XWindowId XidOf(GtkWidget* widget) {
    GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) {
        return {};
    }
    // The protocol's ids are 32-bit; Xlib only carries them in a long.
    return XWindowId(static_cast<std::uint32_t>(gdk_x11_window_get_xid(window)));
}

struct WindowMessageReceiver::Listener {
    // Our own reference: the filter must come off even when the widget has been destroyed.
    GObjectPtr<GdkWindow> window;
    Handler handler;

    static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        return GuardCallback(GDK_FILTER_CONTINUE, [&] {
            auto* self = static_cast<Listener*>(data);
            GdkDisplay* display = gdk_window_get_display(self->window.get());
            const auto words = WordsOf(display, native);
            if (!words) {
                return GDK_FILTER_CONTINUE;
            }
            const auto request = DecodeRequest(*words);
            if (!request) {
                return GDK_FILTER_REMOVE;
            }
            // A copy: the handler may destroy this listener.
            Handler handler = self->handler;
            const std::int32_t result =
                handler ? GuardCallback(std::int32_t{0}, [&] { return handler(request->message); })
                        : 0;
            if (request->ExpectsReply() &&
                !SendWords(display, request->replyWindow,
                           EncodeReply({request->message.message, result, request->serial}))) {
                DebugOutput("window message " + std::to_string(request->message.message) +
                            ": the sender went away before its answer");
            }
            return GDK_FILTER_REMOVE;
        });
    }
};

WindowMessageReceiver::WindowMessageReceiver(GtkWidget* widget)
    : m_listener(std::make_unique<Listener>()) {
    gtk_widget_realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) {
        DebugOutput("window messages: the widget has no X window to listen on");
        return;
    }
    // Makes a window drawn inside its parent a real X window: only those get messages.
    gdk_x11_window_get_xid(window);
    m_listener->window.reset(GDK_WINDOW(g_object_ref(window)));
    gdk_window_add_filter(window, &Listener::Filter, m_listener.get());
}

WindowMessageReceiver::~WindowMessageReceiver() {
    if (m_listener->window) {
        gdk_window_remove_filter(m_listener->window.get(), &Listener::Filter, m_listener.get());
    }
}

void WindowMessageReceiver::SetHandler(Handler handler) {
    m_listener->handler = std::move(handler);
}

bool PostWindowMessage(XWindowId targetXid, const WindowMessage& message) {
    GdkDisplay* display = X11Display();
    return display != nullptr && IsWindowId(targetXid) &&
           SendWords(display, targetXid.Value(), EncodeRequest({message, 0, 0}));
}

std::optional<std::int32_t> SendWindowMessage(XWindowId targetXid, const WindowMessage& message,
                                              std::chrono::milliseconds timeout) {
    GdkDisplay* display = X11Display();
    if (display == nullptr || !IsWindowId(targetXid)) {
        return std::nullopt;
    }
    ReplyPort port(display);
    const std::uint32_t serial = NextSerial();
    if (!SendWords(display, targetXid.Value(), EncodeRequest({message, port.Xid(), serial}))) {
        return std::nullopt;
    }
    return port.Wait(message.message, serial, timeout);
}

}  // namespace platform
