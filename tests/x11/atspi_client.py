#!/usr/bin/python3
"""A screen reader's view of Zifferon through pyatspi, for the X11 accessibility tests.

  atspi_client.py walk                 the application's tree as JSON: roles, names, states, actions, extents
  atspi_client.py press NAME=SAYS ...  clicks each key by name through its action; where SAYS is not empty,
                                       waits for the display's name to become SAYS; prints the events seen
  atspi_client.py focus OTHER WINDOW   activates the X window OTHER, then WINDOW again (X ids) with xdotool,
                                       waiting for the display's focus to follow; prints the events
  atspi_client.py minimise WINDOW      minimises the X window WINDOW and restores it with xdotool, waiting
                                       for the frame's showing state to follow; prints the events
  atspi_client.py flood N              sends N Cache.GetItems to zifferon at once on the bus itself; prints
                                       how many were answered and refused, and whether it is still registered
  atspi_client.py connected PID        whether the process PID has a connection on the accessibility bus

Every wait is for an event or a state, bounded only as a last resort. It judges nothing: the C++ test does.
"""
import json
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LAST_RESORT = 60.0  # seconds


def application():
    """The zifferon application on the desktop, once it has registered."""
    end = time.monotonic() + LAST_RESORT
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "zifferon" and app.childCount == 1:
                return app
        time.sleep(0.05)
    sys.exit("zifferon never appeared on the accessibility bus")


def states(accessible):
    return sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())


def describe(accessible):
    entry = {
        "name": accessible.name,
        "role": accessible.getRoleName(),
        "description": accessible.description,
        "states": states(accessible),
        "children": accessible.childCount,
        "interfaces": sorted(pyatspi.listInterfaces(accessible)),
    }
    if "Component" in entry["interfaces"]:
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [extents.x, extents.y, extents.width, extents.height]
    if "Action" in entry["interfaces"]:
        action = accessible.queryAction()
        entry["actions"] = [
            {"name": action.getName(i), "description": action.getDescription(i),
             "binding": action.getKeyBinding(i)}
            for i in range(action.nActions)
        ]
    if "Text" in entry["interfaces"]:
        entry["text"] = accessible.queryText().getText(0, -1)
    return entry


def walk():
    app = application()
    frame = app[0]
    children = [describe(child) for child in frame]
    # What the frame finds under the middle of each child, as a screen reader's mouse review asks.
    component = frame.queryComponent()
    for child in children:
        x, y, width, height = child["extents"]
        found = component.getAccessibleAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
        child["atMiddle"] = found.name if found else None
    print(json.dumps({"application": describe(app), "frame": describe(frame), "children": children}))


class Listener:
    """Collects the display's and the frame's events in order, and runs the main loop until one comes."""

    TYPES = ["object:property-change:accessible-name", "object:text-changed", "object:state-changed",
             "window:activate", "window:deactivate"]

    def __init__(self):
        self.events = []
        self.waiting_for = None
        pyatspi.Registry.registerEventListener(self.heard, *self.TYPES)

    def heard(self, event):
        data = event.any_data if isinstance(event.any_data, str) else ""
        self.events.append({"type": event.type, "detail1": event.detail1, "data": data,
                            "source": event.source.name if event.source else ""})
        if self.waiting_for and self.waiting_for(self.events[-1]):
            self.waiting_for = None
            pyatspi.Registry.stop()

    def wait(self, condition, since=0):
        """Runs the loop until an event meets condition (those heard from since on count); False at the bound."""
        if any(condition(e) for e in self.events[since:]):
            return True
        self.waiting_for = condition
        timer = GLib.timeout_add(int(LAST_RESORT * 1000), lambda: pyatspi.Registry.stop() or False)
        pyatspi.Registry.start()
        met = self.waiting_for is None
        if met:
            GLib.source_remove(timer)
        self.waiting_for = None
        return met


def press(arguments):
    frame = application()[0]
    keys = {child.name: child for child in frame}
    listener = Listener()
    for argument in arguments:
        name, _, says = argument.partition("=")
        heard = len(listener.events)
        if not keys[name].queryAction().doAction(0):
            sys.exit("the action of %r was refused" % name)
        if says and not listener.wait(lambda e: e["type"] == "object:property-change:accessible-name"
                                      and e["data"] == says, heard):
            print(json.dumps(listener.events))
            sys.exit("after %r the display never said %r" % (name, says))
    print(json.dumps({"events": listener.events, "text": frame[0].queryText().getText(0, -1),
                      "name": frame[0].name}))


def focus(other, window):
    display = application()[0][0]
    listener = Listener()

    def focused(value):
        return lambda e: e["type"] == "object:state-changed:focused" and e["detail1"] == value

    if "focused" not in states(display):
        subprocess.run(["xdotool", "windowactivate", window], check=True)
        if not listener.wait(focused(1)):
            sys.exit("the display never got the focus")
    listener.events.clear()
    subprocess.run(["xdotool", "windowactivate", other], check=True)
    if not listener.wait(focused(0)):
        sys.exit("the display never lost the focus")
    lost = states(display)
    heard = len(listener.events)
    subprocess.run(["xdotool", "windowactivate", window], check=True)
    if not listener.wait(focused(1), heard):
        sys.exit("the display never got the focus back")
    print(json.dumps({"events": listener.events, "statesWithout": lost, "statesWith": states(display)}))


def minimise(window):
    frame = application()[0]
    listener = Listener()

    def showing(value):
        return lambda e: (e["type"] == "object:state-changed:showing" and e["detail1"] == value
                          and e["source"] == "Zifferon")

    subprocess.run(["xdotool", "windowminimize", window], check=True)
    if not listener.wait(showing(0)):
        sys.exit("the frame never stopped showing")
    hidden = states(frame)
    heard = len(listener.events)
    subprocess.run(["xdotool", "windowactivate", window], check=True)
    if not listener.wait(showing(1), heard):
        sys.exit("the frame never showed again")
    print(json.dumps({"events": listener.events, "statesMinimised": hidden, "statesRestored": states(frame)}))


def accessibility_bus():
    """The accessibility bus itself, through Gio, as the launcher names it."""
    from gi.repository import Gio
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def registered_names(bus):
    """The bus names of the applications under the registry's root whose name is zifferon."""
    from gi.repository import Gio
    children = bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                             "org.a11y.atspi.Accessible", "GetChildren", None, GLib.VariantType("(a(so))"),
                             Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    found = []
    for name, path in children:
        try:
            value = bus.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                                  GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), None,
                                  Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        except GLib.Error:
            continue
        if value == "zifferon":
            found.append(name)
    return found


def flood(count):
    from gi.repository import Gio
    application()  # registered, as pyatspi sees it
    bus = accessibility_bus()
    names = registered_names(bus)
    if not names:
        sys.exit("zifferon is not among the registry's applications")
    loop = GLib.MainLoop()
    result = {"answered": 0, "refused": 0, "errors": []}

    def done(connection, outcome):
        try:
            connection.call_finish(outcome)
            result["answered"] += 1
        except GLib.Error as error:
            result["refused"] += 1
            if len(result["errors"]) < 5:
                result["errors"].append(error.message)
        if result["answered"] + result["refused"] == count:
            loop.quit()

    for _ in range(count):
        bus.call(names[0], "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", None, None,
                 Gio.DBusCallFlags.NONE, int(LAST_RESORT * 1000), None, done)
    GLib.timeout_add(int(LAST_RESORT * 1000), loop.quit)
    loop.run()
    result["registered"] = registered_names(bus) == names
    print(json.dumps(result))


def connected(pid):
    from gi.repository import Gio
    bus = accessibility_bus()
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          None, GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    mine = []
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                                  Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        except GLib.Error:
            continue
        if owner == int(pid):
            mine.append(name)
    print(json.dumps({"connections": mine}))


def main():
    command = sys.argv[1]
    if command == "walk":
        walk()
    elif command == "press":
        press(sys.argv[2:])
    elif command == "focus":
        focus(sys.argv[2], sys.argv[3])
    elif command == "minimise":
        minimise(sys.argv[2])
    elif command == "flood":
        flood(int(sys.argv[2]))
    elif command == "connected":
        connected(sys.argv[2])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
