#!/usr/bin/python3
# A GTK 3 entry in its own process, on the accessibility bus as GTK puts every application there.
# System Python: GTK's bindings come from the distribution (python3-gi, gir1.2-gtk-3.0).
# It speaks the text field's protocol (tests/support-apps/text-field/main.cpp), so the same
# driver serves both: commands "set-text <b64>", "select <start> <length>" (characters),
# "activate", "quit" on standard input; "ready <window id> <pid>", "text <b64>" after every
# change, "selected", "activated" on standard output.
import base64
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


title = "Tavrin test GTK entry"
if "--title" in sys.argv:
    title = sys.argv[sys.argv.index("--title") + 1]

window = Gtk.Window(title=title)
window.set_default_size(420, 60)
entry = Gtk.Entry()
window.add(entry)
entry.connect("changed", lambda e: say("text " + b64(e.get_text())))
window.connect("destroy", Gtk.main_quit)

pending = b""


def handle(command):
    parts = command.strip().split(" ")
    verb = parts[0]
    if verb == "set-text":
        entry.set_text(base64.b64decode(parts[1]).decode("utf-8") if len(parts) > 1 else "")
    elif verb == "select":
        start = int(parts[1])
        entry.grab_focus()
        entry.select_region(start, start + int(parts[2]))
        say("selected")
    elif verb == "activate":
        window.present()
        entry.grab_focus()
        say("activated")
    elif verb == "quit":
        Gtk.main_quit()


def on_input(fd, condition):
    global pending
    data = os.read(fd, 65536)
    if not data:
        Gtk.main_quit()
        return False
    pending += data
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        handle(line.decode("utf-8"))
    return True


GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)


def on_mapped(widget, event):
    # A Wayland window has no X id; any non-zero id tells the driver it is mapped.
    gdk_window = window.get_window()
    xid = gdk_window.get_xid() if hasattr(gdk_window, "get_xid") else 1
    say("ready %d %d" % (xid, os.getpid()))
    return False


window.connect("map-event", on_mapped)
window.show_all()
entry.grab_focus()
Gtk.main()
