/*
 * Wraps one Xlib connection to a display for inspecting and driving windows. It walks the window
 * tree, reads properties decoded by their format, reports geometry in root coordinates, map state,
 * pointer position, keyboard focus and single screen pixels, and creates and destroys windows and
 * sends client messages to the root. Property does the raw XGetWindowProperty work, and the text,
 * number, atom, name and class readers each check its format and type. A process-wide error
 * handler installed by the first XClient keeps X errors from ending the process, so failures come
 * back as empty results. Calls that change the server end with XSync so the change has happened
 * before they return.
 */
#include "gui/rig/XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace gui_rig {
namespace {

// Windows come and go while a test looks at them; Xlib's default handler would end the whole
// test process on the first BadWindow. The failing call reports nothing instead.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

struct XFreeDeleter {
    // The null check lets the deleter be used on results that Xlib left unset.
    void operator()(void* p) const {
        if (p != nullptr) {
            XFree(p);
        }
    }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

// Latin-1 byte values equal their code points. Each byte of 0x80 or more becomes two UTF-8 bytes:
// 0xE9 becomes 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace

XClient::XClient(const std::string& displayName) {
    // The handler is set once per process, by the first XClient, and no destructor restores the
    // previous one.
    static std::once_flag handlerInstalled;
    std::call_once(handlerInstalled, [] { XSetErrorHandler(IgnoreXError); });
    m_display = XOpenDisplay(displayName.c_str());
    if (m_display == nullptr) {
        throw std::runtime_error("cannot connect to the X display " + displayName);
    }
    m_root = DefaultRootWindow(m_display);
}

XClient::~XClient() {
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

unsigned long XClient::InternAtom(const std::string& name) {
    // With only_if_exists False, an atom that does not exist yet is created rather than returned
    // as None.
    return XInternAtom(m_display, name.c_str(), False);
}

std::vector<WindowId> XClient::Children(WindowId w) {
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns 0 on failure, for example for a window that is already gone, and that
    // becomes an empty list.
    if (XQueryTree(m_display, w, &rootReturn, &parentReturn, &children, &count) == 0) {
        return {};
    }
    // The children are copied into the vector first, and the Xlib array is then freed on return.
    XPtr<Window> owned(children);
    return std::vector<WindowId>(children, children + count);
}

std::optional<WindowId> XClient::Parent(WindowId w) {
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, w, &rootReturn, &parentReturn, &children, &count) == 0) {
        return std::nullopt;
    }
    XPtr<Window> owned(children);
    return parentReturn;
}

// The result leaves out the root itself. Because children are pushed in reverse, the first child
// is popped first: root children A and B, with A1 under A, give A, A1, B.
std::vector<WindowId> XClient::AllWindows() {
    std::vector<WindowId> all;
    std::vector<WindowId> pending = Children(m_root);
    // Depth first: a window's subtree follows the window itself.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const WindowId w = pending.back();
        pending.pop_back();
        all.push_back(w);
        std::vector<WindowId> children = Children(w);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return all;
}

std::optional<RawProperty> XClient::Property(WindowId w, const std::string& name) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 64 MiB is read. Passing False as the delete
    // argument leaves the property on the window.
    const int status =
        XGetWindowProperty(m_display, w, InternAtom(name), 0, 1L << 24, False, AnyPropertyType,
                           &actualType, &actualFormat, &count, &bytesAfter, &data);
    // Ownership is taken before the status check, so the data is freed on every path.
    XPtr<unsigned char> owned(data);
    // A type of None means the window has no such property.
    if (status != Success || actualType == None) {
        return std::nullopt;
    }
    RawProperty property;
    XPtr<char> typeName(XGetAtomName(m_display, actualType));
    property.type = typeName ? typeName.get() : "";
    property.format = actualFormat;
    // The format selects the decoding. Xlib returns 32-bit items as C longs and 16-bit items as
    // shorts. Any other format leaves both bytes and numbers empty.
    if (actualFormat == 8) {
        property.bytes.assign(reinterpret_cast<const char*>(data), count);
    } else if (actualFormat == 16) {
        const auto* items = reinterpret_cast<const short*>(data);
        property.numbers.assign(items, items + count);
    } else if (actualFormat == 32) {
        const auto* items = reinterpret_cast<const long*>(data);
        property.numbers.assign(items, items + count);
    }
    return property;
}

std::optional<std::string> XClient::TextProperty(WindowId w, const std::string& name) {
    auto property = Property(w, name);
    if (!property || property->format != 8) {
        return std::nullopt;
    }
    // Only type STRING is Latin-1 and gets converted. Other 8-bit types, such as UTF8_STRING, are
    // returned unchanged.
    std::string text = property->type == "STRING" ? Latin1ToUtf8(property->bytes) : property->bytes;
    // Text lists separate their items with NULs and often end with one.
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    // Inner NULs become newlines, so "a\0b\0" reads as "a\nb".
    for (char& c : text) {
        if (c == '\0') {
            c = '\n';
        }
    }
    return text;
}

std::optional<std::vector<long>> XClient::NumberProperty(WindowId w, const std::string& name) {
    auto property = Property(w, name);
    // Any type with format 32 is accepted here, unlike AtomProperty, which also requires type
    // ATOM.
    if (!property || property->format != 32) {
        return std::nullopt;
    }
    return property->numbers;
}

std::optional<std::vector<std::string>> XClient::AtomProperty(WindowId w, const std::string& name) {
    auto property = Property(w, name);
    if (!property || property->format != 32 || property->type != "ATOM") {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (long atom : property->numbers) {
        XPtr<char> atomName(XGetAtomName(m_display, static_cast<::Atom>(atom)));
        // An atom whose name cannot be fetched becomes an empty string, so the list keeps one
        // entry per atom.
        names.push_back(atomName ? atomName.get() : "");
    }
    return names;
}

std::optional<std::string> XClient::WindowName(WindowId w) {
    // _NET_WM_NAME is preferred, and WM_NAME is the fallback when it is missing or is not 8-bit
    // text.
    if (auto name = TextProperty(w, "_NET_WM_NAME")) {
        return name;
    }
    return TextProperty(w, "WM_NAME");
}

std::optional<std::pair<std::string, std::string>> XClient::WindowClass(WindowId w) {
    auto property = Property(w, "WM_CLASS");
    if (!property || property->format != 8) {
        return std::nullopt;
    }
    const std::string& bytes = property->bytes;
    // WM_CLASS holds the instance, a NUL, the class and usually a final NUL. "xterm\0XTerm\0"
    // gives the pair ("xterm", "XTerm"). Without any NUL, the class is empty.
    const std::size_t split = bytes.find('\0');
    if (split == std::string::npos) {
        return std::make_pair(bytes, std::string());
    }
    std::string className = bytes.substr(split + 1);
    if (const std::size_t end = className.find('\0'); end != std::string::npos) {
        className.resize(end);
    }
    return std::make_pair(bytes.substr(0, split), className);
}

std::optional<Rect> XClient::Geometry(WindowId w) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display, w, &attributes) == 0) {
        return std::nullopt;
    }
    // The attributes give the position inside the parent (a window manager frame, usually);
    // the root's coordinates are what a screenshot and the pointer use.
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XTranslateCoordinates(m_display, w, m_root, 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    return Rect{x, y, attributes.width, attributes.height};
}

std::optional<MapState> XClient::GetMapState(WindowId w) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display, w, &attributes) == 0) {
        return std::nullopt;
    }
    // The default branch covers IsUnmapped and any other value.
    switch (attributes.map_state) {
        case IsViewable:
            return MapState::Viewable;
        case IsUnviewable:
            return MapState::Unviewable;
        default:
            return MapState::Unmapped;
    }
}

bool XClient::IsOverrideRedirect(WindowId w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, w, &attributes) != 0 &&
           attributes.override_redirect != 0;
}

bool XClient::Exists(WindowId w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, w, &attributes) != 0;
}

WindowId XClient::SelectionOwner(const std::string& selection) {
    // The result is None (0) when the selection has no owner.
    return XGetSelectionOwner(m_display, InternAtom(selection));
}

std::optional<Point> XClient::PointerPosition() {
    Window rootReturn = 0;
    Window childReturn = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(m_display, m_root, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY,
                      &mask) == 0) {
        return std::nullopt;
    }
    return Point{rootX, rootY};
}

std::optional<WindowId> XClient::KeyboardFocus() {
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    // Both None and PointerRoot mean no single window has the focus.
    if (focus == None || focus == PointerRoot) {
        return std::nullopt;
    }
    return static_cast<WindowId>(focus);
}

std::optional<unsigned long> XClient::ScreenPixel(Point p) {
    XImage* image = XGetImage(m_display, m_root, p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Only the low 24 bits are kept, dropping any bits above them.
    return pixel & 0xFFFFFFUL;
}

WindowId XClient::CreateWindow(const Rect& area) {
    const WindowId w =
        XCreateSimpleWindow(m_display, m_root, area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), 0, 0, 0);
    // The sync makes the window exist on the server before its id is handed out.
    XSync(m_display, False);
    return w;
}

void XClient::DestroyWindow(WindowId w) {
    XDestroyWindow(m_display, w);
    XSync(m_display, False);
}

void XClient::SendRootMessage(WindowId w, const std::string& type, const std::vector<long>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = InternAtom(type);
    event.xclient.format = 32;
    // At most five longs fit in a client message. Extra items are dropped, and missing ones stay
    // 0.
    for (std::size_t i = 0; i < data.size() && i < 5; ++i) {
        event.xclient.data.l[i] = data[i];
    }
    // The event goes to the root with the substructure masks, which is how window-manager requests
    // are addressed, while the window field names the target window.
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_display, False);
}

}  // namespace gui_rig
