#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib stays out of this header: its macros (None, Bool, Status, ...) would leak into every test.
struct _XDisplay;

namespace gui_rig {

using WindowId = unsigned long;  // an X window id; 0 is no window

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
    bool Contains(Point p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    bool Contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
    Point Center() const { return {x + width / 2, y + height / 2}; }
};

enum class MapState { Unmapped, Unviewable, Viewable };

// A property as the server holds it.
struct RawProperty {
    std::string type;           // the type atom's name, e.g. "CARDINAL", "UTF8_STRING"
    int format = 0;             // 8, 16 or 32
    std::string bytes;          // format 8
    std::vector<long> numbers;  // format 16 and 32 (Xlib hands 32-bit items out as longs)
};

// One Xlib connection to a display, for looking only: the rig drives input through xdotool so
// that it passes through XTEST like a real keyboard and mouse. Errors about windows that vanish
// while being looked at are expected and swallowed; the calls then report nothing.
class XClient {
public:
    // Throws std::runtime_error when the display does not answer.
    explicit XClient(const std::string& displayName);
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    ~XClient();

    WindowId Root() const { return m_root; }

    // Every window below the root, depth first, each level bottom to top in stacking order.
    std::vector<WindowId> AllWindows();
    // Direct children of w, bottom to top.
    std::vector<WindowId> Children(WindowId w);
    std::optional<WindowId> Parent(WindowId w);

    std::optional<RawProperty> Property(WindowId w, const std::string& name);
    // STRING (converted from Latin-1) or UTF8_STRING text; a list's items joined by '\n'.
    std::optional<std::string> TextProperty(WindowId w, const std::string& name);
    // The items of a 32-bit property: CARDINAL, WINDOW, INTEGER, WM_STATE, ...
    std::optional<std::vector<long>> NumberProperty(WindowId w, const std::string& name);
    // The names of an ATOM list such as _NET_WM_STATE.
    std::optional<std::vector<std::string>> AtomProperty(WindowId w, const std::string& name);
    // _NET_WM_NAME, else WM_NAME.
    std::optional<std::string> WindowName(WindowId w);
    // WM_CLASS: instance name and class name.
    std::optional<std::pair<std::string, std::string>> WindowClass(WindowId w);

    // Position on the screen (root coordinates) and size of w itself, without decorations.
    std::optional<Rect> Geometry(WindowId w);
    std::optional<MapState> GetMapState(WindowId w);
    bool IsOverrideRedirect(WindowId w);
    bool Exists(WindowId w);

    WindowId SelectionOwner(const std::string& selection);
    std::optional<Point> PointerPosition();
    // The window with the keyboard focus (XGetInputFocus); nothing for None or PointerRoot.
    std::optional<WindowId> KeyboardFocus();
    // The pixel of the screen at p as 0xRRGGBB, read straight from the server.
    std::optional<unsigned long> ScreenPixel(Point p);

    // A plain unmapped top-level window of this connection, gone with the connection.
    WindowId CreateWindow(const Rect& area);
    void DestroyWindow(WindowId w);
    // Sends a client message about w to the root window, the way EWMH requests reach the
    // window manager.
    void SendRootMessage(WindowId w, const std::string& type, const std::vector<long>& data = {});
    unsigned long InternAtom(const std::string& name);

private:
    _XDisplay* m_display = nullptr;
    WindowId m_root = 0;
};

}  // namespace gui_rig
