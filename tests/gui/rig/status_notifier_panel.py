#!/usr/bin/python3
"""A stand-in for a desktop panel that shows StatusNotifierItems, on the session bus of
DBUS_SESSION_BUS_ADDRESS, for GUI tests: the org.kde.StatusNotifierWatcher and a host
registered with it, as a KDE or XFCE panel with its watcher is.

    status_notifier_panel.py COMMANDS-FIFO

It prints "ready" once it owns the watcher's name. When an item registers, it reads the item
as a panel does, then prints

    item<TAB>SERVICE
    property<TAB>NAME<TAB>VALUE        one line a property (ToolTip: its title; IconPixmap:
                                       the sizes of its pictures, "WxH" or "WxH!bad" where the
                                       data is not W * H * 4 bytes)
    pixmap<TAB>WxH<TAB>MD5             the largest picture, as red, green, blue, alpha bytes
    menu<TAB>LABEL<TAB>LABEL...        the labels of the exported menu's items, in order

and "gone<TAB>SERVICE" when the item's name leaves the bus. Commands, one a line, from the
FIFO (which the test made), act on the last item as a player's clicks on the panel do:

    activate X Y       Activate (a left click); prints "activate<TAB>ok" or the error
    context-menu X Y   ContextMenu (the item shows its own menu); prints "context-menu<TAB>ok"
    click LABEL        the menu item's Event "clicked"; prints "click<TAB>LABEL<TAB>ok"

Runs until killed. Needs python3-gi.
"""

import hashlib
import os
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""

items = []  # (service, bus name, object path), the last registered last
menus = {}  # bus name -> {label: id}


def say(*fields):
    sys.stdout.write("\t".join(str(f) for f in fields).replace("\n", " ") + "\n")
    sys.stdout.flush()


def watcher_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [service for service, _, _ in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def on_watcher_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        # A path names an object of the caller; a bus name has the item at the usual path.
        if service.startswith("/"):
            name, object_path = sender, service
        else:
            name, object_path = service, "/StatusNotifierItem"
        invocation.return_value(None)
        connection.emit_signal(None, "/StatusNotifierWatcher", WATCHER,
                               "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        GLib.idle_add(read_item, connection, service, name, object_path)
    elif method == "RegisterStatusNotifierHost":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def describe(name, value):
    if name == "ToolTip":
        return value[2]
    if name == "IconPixmap":
        return " ".join(f"{w}x{h}" + ("" if len(data) == w * h * 4 else "!bad")
                        for w, h, data in value)
    if isinstance(value, bool):
        return "true" if value else "false"
    return value


def read_item(connection, service, name, path):
    reply = connection.call_sync(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                                 GLib.Variant("(s)", (ITEM,)), GLib.VariantType("(a{sv})"),
                                 Gio.DBusCallFlags.NONE, 5000, None)
    properties = reply.unpack()[0]
    items.append((service, name, path))
    say("item", service)
    for key in sorted(properties):
        say("property", key, describe(key, properties[key]))
    pixmaps = properties.get("IconPixmap", [])
    if pixmaps:
        w, h, data = max(pixmaps, key=lambda p: p[0] * p[1])
        rgba = bytearray()
        for i in range(0, len(data) - 3, 4):
            rgba += bytes((data[i + 1], data[i + 2], data[i + 3], data[i]))
        say("pixmap", f"{w}x{h}", hashlib.md5(rgba).hexdigest())
    menu_path = properties.get("Menu")
    if menu_path:
        connection.call_sync(name, menu_path, MENU, "AboutToShow", GLib.Variant("(i)", (0,)),
                             None, Gio.DBusCallFlags.NONE, 5000, None)
        layout = connection.call_sync(name, menu_path, MENU, "GetLayout",
                                      GLib.Variant("(iias)", (0, -1, [])), None,
                                      Gio.DBusCallFlags.NONE, 5000, None).unpack()[1]
        labels = {}
        order = []
        for child_id, child_properties, _ in layout[2]:
            label = child_properties.get("label", "")
            labels[label] = child_id
            order.append(label)
        menus[name] = (menu_path, labels)
        say("menu", *order)
    Gio.bus_watch_name_on_connection(connection, name, Gio.BusNameWatcherFlags.NONE, None,
                                     lambda c, n: say("gone", service))
    return False


def answered(what):
    def done(connection, result):
        try:
            connection.call_finish(result)
            say(*what, "ok")
        except GLib.Error as error:
            say(*what, error.message)
    return done


def run(connection, line):
    words = line.split(" ", 1)
    if not items:
        say(words[0], "no item")
        return
    _, name, path = items[-1]
    if words[0] in ("activate", "context-menu"):
        x, y = (int(v) for v in words[1].split())
        method = "Activate" if words[0] == "activate" else "ContextMenu"
        connection.call(name, path, ITEM, method, GLib.Variant("(ii)", (x, y)), None,
                        Gio.DBusCallFlags.NONE, -1, None, answered([words[0]]))
    elif words[0] == "click":
        menu_path, labels = menus[name]
        label = words[1]
        connection.call(name, menu_path, MENU, "Event",
                        GLib.Variant("(isvu)", (labels[label], "clicked", GLib.Variant("i", 0), 0)),
                        None, Gio.DBusCallFlags.NONE, -1, None, answered(["click", label]))
    else:
        say(words[0], "unknown command")


def main():
    commands = os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK)  # never at its end
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    pending = bytearray()
    state = {}

    def on_command(fd, condition):
        pending.extend(os.read(fd, 4096))
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            if line.strip() and "connection" in state:
                run(state["connection"], line.decode().strip())
        return True

    def on_bus(connection, name):
        state["connection"] = connection
        connection.register_object("/StatusNotifierWatcher", node.interfaces[0],
                                   on_watcher_call, watcher_property, None)

    def on_lost(connection, name):
        say("name lost")
        loop.quit()

    GLib.io_add_watch(commands, GLib.IO_IN, on_command)
    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda c, n: say("ready"), on_lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
