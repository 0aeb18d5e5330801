#!/usr/bin/env python3
# Finds the set-up screen's fields and button in the accessible tree of the program whose
# process id is given, through the desktop's accessibility bus, as a screen reader would.
# Prints what it found, one line each ("role: name"), and exits 0 once all are there, 1 when
# they did not show within the time given.
#   accessible_page.py PID SECONDS ROLE=NAME...
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

pid, seconds = int(sys.argv[1]), float(sys.argv[2])
wanted = [tuple(pair.split("=", 1)) for pair in sys.argv[3:]]


def program():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


# (role, name) of everything under `node` that a person could act on or read, depth first.
def named_nodes(node, found, depth=0):
    if node is None or depth > 60:
        return
    try:
        name, role = node.get_name(), node.get_role_name()
        if name:
            found.append((role, name))
        for i in range(node.get_child_count()):
            named_nodes(node.get_child_at_index(i), found, depth + 1)
    except gi.repository.GLib.Error:
        pass  # a node that went away while it was read


deadline = time.monotonic() + seconds
found = []
while time.monotonic() < deadline:
    found = []
    app = program()
    named_nodes(app, found)
    if app is not None and all(pair in found for pair in wanted):
        for role, name in wanted:
            print(f"{role}: {name}")
        sys.exit(0)
    time.sleep(0.5)
print("not found: " + ", ".join(f"{r}: {n}" for r, n in wanted if (r, n) not in found))
print("the program's tree held: " + "; ".join(f"{r}: {n}" for r, n in found[:80]))
sys.exit(1)
