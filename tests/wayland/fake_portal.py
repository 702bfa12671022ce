#!/usr/bin/python3
"""A stand-in for the desktop's GlobalShortcuts and Settings portals on the test session bus: owns
org.freedesktop.portal.Desktop and answers CreateSession and BindShortcuts through Request objects
as the real portal does (the Response signal after the call has returned), with sessions that can
be closed; and Read of the appearance's color-scheme, with SettingChanged when it changes.

A control interface, com.kitbench.test.Portal on the same object, lets the test look and act:
  State() -> s          JSON: {"sessions": {path: {"sender", "shortcuts": {id: trigger}}},
                         "closed": [paths], "calls": [method names]}
  Activate(o session)   emits Activated for the session's first shortcut, with an activation
                        token "test-token-N"
  Refuse(s trigger)     answers a later BindShortcuts whose preferred trigger is this one with
                        response 1 (the user cancelled)
  SetColorScheme(u)     0 no preference, 1 dark, 2 light; emits SettingChanged

The color scheme starts as the first argument says (0 without one).

Prints "ready" once it owns the name. usage: fake_portal.py (with DBUS_SESSION_BUS_ADDRESS)
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
SETTINGS = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"
CONTROL = "com.kitbench.test.Portal"


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        self.remove_from_connection()

    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, portal, path, sender):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path
        self.sender = sender
        self.shortcuts = {}

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        self.portal.sessions.pop(self.path, None)
        self.portal.closed.append(self.path)
        self.remove_from_connection()

    @dbus.service.signal("org.freedesktop.portal.Session", signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, color_scheme=0):
        super().__init__(bus, PATH)
        self.bus = bus
        self.color_scheme = color_scheme
        self.sessions = {}
        self.closed = []
        self.calls = []
        self.refused = set()
        self.tokens = 0

    def _respond_later(self, path, response, results):
        request = Request(self.bus, path)

        def respond():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.timeout_add(20, respond)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface == SHORTCUTS and prop == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.calls.append("CreateSession")
        part = sender_part(sender)
        session_path = "%s/session/%s/%s" % (PATH, part, options["session_handle_token"])
        self.sessions[session_path] = Session(self, session_path, sender)
        request = "%s/request/%s/%s" % (PATH, part, options["handle_token"])
        return self._respond_later(request, 0, {"session_handle": dbus.String(session_path)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session_path, shortcuts, parent_window, options, sender=None):
        self.calls.append("BindShortcuts")
        request = "%s/request/%s/%s" % (PATH, sender_part(sender), options["handle_token"])
        session = self.sessions.get(str(session_path))
        if session is None or session.sender != sender:
            return self._respond_later(request, 2, {})
        triggers = {str(ident): str(props.get("preferred_trigger", ""))
                    for ident, props in shortcuts}
        if any(trigger in self.refused for trigger in triggers.values()):
            return self._respond_later(request, 1, {})
        session.shortcuts = triggers
        bound = dbus.Array([dbus.Struct((ident, dbus.Dictionary(
            {"description": dbus.String("bound"), "trigger_description": dbus.String(trigger)},
            signature="sv"))) for ident, trigger in triggers.items()], signature="(sa{sv})")
        return self._respond_later(request, 0, {"shortcuts": bound})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        self.calls.append("Read")
        if (namespace, key) != (APPEARANCE, "color-scheme"):
            raise dbus.exceptions.DBusException(
                "no such setting", name="org.freedesktop.portal.Error.NotFound")
        # As the first version of the interface does, the value comes in one variant more
        # than the signature says.
        return dbus.UInt32(self.color_scheme, variant_level=1)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="u")
    def SetColorScheme(self, scheme):
        self.color_scheme = int(scheme)
        self.SettingChanged(APPEARANCE, "color-scheme", dbus.UInt32(scheme))

    @dbus.service.method(CONTROL, out_signature="s")
    def State(self):
        return json.dumps({
            "sessions": {path: {"sender": str(s.sender), "shortcuts": s.shortcuts}
                         for path, s in self.sessions.items()},
            "closed": self.closed, "calls": self.calls})

    @dbus.service.method(CONTROL, in_signature="o")
    def Activate(self, session_path):
        session = self.sessions[str(session_path)]
        self.tokens += 1
        self.Activated(session_path, next(iter(session.shortcuts)), dbus.UInt64(0),
                       dbus.Dictionary({"activation_token": "test-token-%d" % self.tokens},
                                       signature="sv"))

    @dbus.service.method(CONTROL, in_signature="s")
    def Refuse(self, trigger):
        self.refused.add(str(trigger))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 - held while running
    print("ready", flush=True)
    GLib.MainLoop().run()
    return 0 if portal else 1


if __name__ == "__main__":
    sys.exit(main())
