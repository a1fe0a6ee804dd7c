#!/usr/bin/python3
"""A stand-in for the desktop portal's global shortcuts (org.freedesktop.portal.Desktop, its
GlobalShortcuts interface at /org/freedesktop/portal/desktop) on the session bus of
DBUS_SESSION_BUS_ADDRESS, for GUI tests. Each call that answers later makes a Request object
at the path the portal's conventions give (the caller's token), answers through its Response
signal, and a session is a Session object with Close. It prints "ready" once it owns the name,
then one line per event:

    session<TAB>SESSION PATH                 a session was created
    bind<TAB>ID<TAB>DESCRIPTION<TAB>TRIGGER<TAB>PARENT WINDOW
                                             a shortcut was bound (one line per shortcut)
    refused<TAB>METHOD<TAB>CODE              a call was answered with CODE
    closed<TAB>SESSION PATH                  the client closed its session
    withdrawn<TAB>REQUEST PATH               the client closed a request not answered yet
    activated<TAB>ID                         Activated was emitted for a bound shortcut

SIGUSR1 activates every bound shortcut (Activated, then Deactivated, as a key press and
release); SIGUSR2 ends every session from the desktop's side (Closed), printing
"ended<TAB>SESSION PATH" for each. Options: --refuse-session CODE and --refuse-bind CODE answer that call with CODE
instead of 0; --hold-bind never answers BindShortcuts, as a desktop whose confirmation the
player leaves open; --no-shortcuts offers no GlobalShortcuts interface at all. Runs until killed.
Needs python3-gi.
"""

import argparse
import signal
import sys
import time

from gi.repository import Gio, GLib

PORTAL_PATH = "/org/freedesktop/portal/desktop"

SHORTCUTS = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

OBJECTS = """
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Portal:
    def __init__(self, options, connection):
        self.options = options
        self.connection = connection
        self.objects = Gio.DBusNodeInfo.new_for_xml(OBJECTS)
        self.registrations = {}  # path -> registration id
        self.sessions = {}  # session path -> {shortcut id: properties}

    def sender_path(self, kind, sender, token):
        return f"{PORTAL_PATH}/{kind}/{sender[1:].replace('.', '_')}/{token}"

    def add_object(self, path, interface_name):
        interface = self.objects.lookup_interface(interface_name)
        self.registrations[path] = self.connection.register_object(
            path, interface, self.on_object_call, None, None)

    def remove_object(self, path):
        registration = self.registrations.pop(path, None)
        if registration is not None:
            self.connection.unregister_object(registration)

    def on_object_call(self, connection, sender, path, interface, method, parameters, invocation):
        if interface == "org.freedesktop.portal.Session" and method == "Close":
            say(f"closed\t{path}")
            self.sessions.pop(path, None)
            self.remove_object(path)
        elif interface == "org.freedesktop.portal.Request" and method == "Close":
            say(f"withdrawn\t{path}")
            self.remove_object(path)
        invocation.return_value(None)

    def answer_later(self, path, code, results):
        # As a real portal, the answer follows the call's return.
        def respond():
            self.connection.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                                        GLib.Variant("(ua{sv})", (code, results)))
            self.remove_object(path)
            return GLib.SOURCE_REMOVE
        GLib.timeout_add(50, respond)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "CreateSession":
            (options,) = parameters.unpack()
            request = self.sender_path("request", sender, options["handle_token"])
            session = self.sender_path("session", sender, options["session_handle_token"])
            self.add_object(request, "org.freedesktop.portal.Request")
            invocation.return_value(GLib.Variant("(o)", (request,)))
            code = self.options.refuse_session
            if code:
                say(f"refused\tCreateSession\t{code}")
                self.answer_later(request, code, {})
                return
            self.add_object(session, "org.freedesktop.portal.Session")
            self.sessions[session] = {}
            say(f"session\t{session}")
            self.answer_later(request, 0, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, parent, options = parameters.unpack()
            request = self.sender_path("request", sender, options["handle_token"])
            self.add_object(request, "org.freedesktop.portal.Request")
            invocation.return_value(GLib.Variant("(o)", (request,)))
            if self.options.hold_bind:
                say(f"holding\t{request}")
                return
            code = self.options.refuse_bind
            if code or session not in self.sessions:
                say(f"refused\tBindShortcuts\t{code or 2}")
                self.answer_later(request, code or 2, {})
                return
            bound = []
            for shortcut_id, properties in shortcuts:
                trigger = properties.get("preferred_trigger", "")
                say("\t".join(["bind", shortcut_id, properties.get("description", ""), trigger,
                                parent]))
                self.sessions[session][shortcut_id] = properties
                bound.append((shortcut_id, {
                    "description": GLib.Variant("s", properties.get("description", "")),
                    "trigger_description": GLib.Variant("s", trigger)}))
            self.answer_later(request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})

    def on_get_property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def activate_all(self):
        for session, shortcuts in self.sessions.items():
            for shortcut_id in shortcuts:
                stamp = int(time.monotonic() * 1000)
                for member in ("Activated", "Deactivated"):
                    self.connection.emit_signal(
                        None, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts", member,
                        GLib.Variant("(osta{sv})", (session, shortcut_id, stamp, {})))
                say(f"activated\t{shortcut_id}")
        return GLib.SOURCE_CONTINUE


    def end_all(self):
        for session in list(self.sessions):
            self.connection.emit_signal(None, session, "org.freedesktop.portal.Session", "Closed",
                                        GLib.Variant("(a{sv})", ({},)))
            self.sessions.pop(session)
            self.remove_object(session)
            say(f"ended\t{session}")
        return GLib.SOURCE_CONTINUE


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--refuse-session", type=int, default=0)
    parser.add_argument("--refuse-bind", type=int, default=0)
    parser.add_argument("--hold-bind", action="store_true")
    parser.add_argument("--no-shortcuts", action="store_true")
    options = parser.parse_args()
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(SHORTCUTS)
    state = {}

    def on_bus(connection, name):
        portal = Portal(options, connection)
        state["portal"] = portal
        if not options.no_shortcuts:
            connection.register_object(PORTAL_PATH, node.interfaces[0], portal.on_call,
                                       portal.on_get_property, None)

    def on_lost(connection, name):
        say("name lost")
        loop.quit()

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1,
                         lambda: state["portal"].activate_all())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2,
                         lambda: state["portal"].end_all())
    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop",
                     Gio.BusNameOwnerFlags.NONE, on_bus, lambda c, n: say("ready"), on_lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
