#!/usr/bin/python3
"""Prints what a running program's windows say over the session's AT-SPI bus, as a screen
reader meets them: one JSON object a line, {"window", "role", "name", "text"}, for each showing
node with a name, a description or text.

    texts.py PID [--press WINDOW/NAME ...] [--wait-for TEXT] [--timeout SECONDS]

--press presses (first action) the node named NAME in the window titled WINDOW before reading,
as a user picks a settings pane; --wait-for reads again until some line holds TEXT. The exit
status is 1 when a node to press or the awaited text is not found, 77 outside a session with
an accessibility bus.
"""

import argparse
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

S = Atspi.StateType


def children(node):
    try:
        count = min(node.get_child_count(), 200)
    except GLib.Error:
        return []
    out = []
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except GLib.Error:
            continue
        if child is not None:
            out.append(child)
    return out


def showing(node):
    try:
        return node.get_state_set().contains(S.SHOWING)
    except GLib.Error:
        return False


def text_of(node):
    try:
        if "Text" not in node.get_interfaces():
            return ""
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except GLib.Error:
        return ""


def windows(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() != pid:
                continue
        except GLib.Error:
            continue
        yield from children(app)


def read(pid):
    lines = []

    def walk(node, title, depth):
        if depth > 40:
            return
        try:
            name = node.get_name() or ""
            description = node.get_description() or ""
            role = node.get_role_name() or ""
        except GLib.Error:
            return
        text = text_of(node)
        if (name or description or text) and showing(node):
            lines.append({"window": title, "role": role, "name": name,
                          "description": description, "text": text})
        for child in children(node):
            walk(child, title, depth + 1)

    for window in windows(pid):
        try:
            title = window.get_name() or ""
        except GLib.Error:
            continue
        walk(window, title, 0)
    return lines


def press(pid, target):
    title, _, name = target.partition("/")
    for window in windows(pid):
        try:
            if window.get_name() != title:
                continue
        except GLib.Error:
            continue
        # Breadth first over what is showing: a sidebar row comes before a long pane's rows.
        pending = [window]
        while pending:
            node = pending.pop(0)
            try:
                if node.get_name() == name and node.get_action_iface() is not None \
                        and node.get_action_iface().get_n_actions() > 0:
                    node.get_action_iface().do_action(0)
                    return True
            except GLib.Error:
                pass
            pending.extend(child for child in children(node) if showing(child))
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--press", action="append", default=[])
    parser.add_argument("--wait-for")
    parser.add_argument("--timeout", type=float, default=20)
    args = parser.parse_args()
    if Atspi.init() not in (0, 1) or Atspi.get_desktop(0) is None:
        return 77
    deadline = time.monotonic() + args.timeout
    for target in args.press:
        while not press(args.pid, target):
            if time.monotonic() > deadline:
                print(f"nothing to press: {target}", file=sys.stderr)
                return 1
            time.sleep(0.1)
    while True:
        lines = read(args.pid)
        found = args.wait_for is None or any(
            args.wait_for in " ".join((line["name"], line["description"], line["text"]))
            for line in lines)
        if found or time.monotonic() > deadline:
            for line in lines:
                print(json.dumps(line, ensure_ascii=False))
            return 0 if found else 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
