#!/usr/bin/python3
"""A screen reader's view of Zifferon through pyatspi, for the X11 accessibility tests.

  atspi_client.py walk                 the application's tree as JSON: roles, names, states, actions, extents
  atspi_client.py press NAME=SAYS ...  clicks each key by name through its action; where SAYS is not empty,
                                       waits for the display's name to become SAYS; prints the events seen
  atspi_client.py focus OTHER WINDOW   activates the X window OTHER, then WINDOW again (X ids) with xdotool,
                                       waiting for the display's focus to follow; prints the events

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


def main():
    command = sys.argv[1]
    if command == "walk":
        walk()
    elif command == "press":
        press(sys.argv[2:])
    elif command == "focus":
        focus(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
