#!/usr/bin/env python3
"""Lists the default key bindings that Debian's desktops ship, one per line, for the hot-key
collision table (tests/app/services/data/desktop-key-bindings.tsv).

    tools/collect-desktop-keys.py UNPACKED...

Each UNPACKED is a folder holding one package unpacked with `dpkg -x` (its name is the
package's name): GNOME's, Cinnamon's and MATE's gsettings schemas, Xfce's
xfce4-keyboard-shortcuts.xml and openbox's rc.xml are read. Output columns: desktop, source
(package and setting), keys in the words Tavrin writes them ("Ctrl + Alt + Space").
Standard library only."""

import ast
import os
import re
import sys
import xml.etree.ElementTree as ET

MODIFIERS = {
    "primary": "Ctrl", "control": "Ctrl", "ctrl": "Ctrl", "c": "Ctrl",
    "alt": "Alt", "mod1": "Alt", "a": "Alt", "meta": "Alt", "m": "Alt",
    "shift": "Shift", "s": "Shift",
    "super": "Super", "mod4": "Super", "w": "Super", "hyper": "Super", "h": "Super",
}
ORDER = ["Ctrl", "Alt", "Shift", "Super"]
KEYS = {
    "space": "Space", "escape": "Esc", "return": "Return", "tab": "Tab", "backspace": "Backspace",
    "delete": "Delete", "insert": "Insert", "home": "Home", "end": "End", "prior": "Page Up",
    "page_up": "Page Up", "next": "Page Down", "page_down": "Page Down", "left": "Left",
    "right": "Right", "up": "Up", "down": "Down", "grave": "`", "above_tab": "`", "minus": "-",
    "equal": "=", "bracketleft": "[", "bracketright": "]", "semicolon": ";", "apostrophe": "'",
    "backslash": "\\", "comma": ",", "period": ".", "slash": "/",
}
ACCEL = re.compile(r"^((?:<[A-Za-z0-9]+>)*)([A-Za-z0-9_]+)$")
LONE_KEYS = re.compile(r"^(Print|F\d+|XF86\w+|Super_[LR]|Pause|Scroll_Lock|Menu)$")


def words(modifiers, key):
    mods = sorted({MODIFIERS[m.lower()] for m in modifiers}, key=ORDER.index)
    lower = key.lower()
    if len(key) == 1 and key.isalnum():
        name = key.upper()
    elif re.fullmatch(r"f\d+", lower):
        name = key.upper()
    else:
        name = KEYS.get(lower, key)
    return " + ".join(mods + [name])


def gsettings_accel(text):
    match = ACCEL.match(text)
    if not match:
        return None
    modifiers = re.findall(r"<([A-Za-z0-9]+)>", match.group(1))
    if any(m.lower() not in MODIFIERS for m in modifiers):
        return None
    if not modifiers and not LONE_KEYS.match(match.group(2)):
        return None
    return words(modifiers, match.group(2))


def schemas(package, folder, desktop):
    rows = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".gschema.xml"):
            continue
        for schema in ET.parse(os.path.join(folder, name)).getroot().iter("schema"):
            for key in schema.iter("key"):
                if key.get("type") not in ("s", "as"):
                    continue
                default = key.find("default")
                if default is None or not default.text:
                    continue
                try:
                    value = ast.literal_eval(default.text.strip())
                except (ValueError, SyntaxError):
                    continue
                for text in value if isinstance(value, list) else [value]:
                    accel = gsettings_accel(text) if isinstance(text, str) else None
                    if accel:
                        rows.append((desktop, f"{package}:{schema.get('id')}.{key.get('name')}", accel))
    return rows


def xfce(package, path):
    rows = []
    root = ET.parse(path).getroot()
    for group in root.findall("property"):
        for default in group.findall("property"):
            if default.get("name") != "default":
                continue
            for binding in default.findall("property"):
                accel = gsettings_accel(binding.get("name"))
                if accel:
                    rows.append(("Xfce", f"{package}:{group.get('name')}:{binding.get('value')}", accel))
    return rows


def openbox(package, path):
    rows = []
    namespace = "{http://openbox.org/3.4/rc}"
    keyboard = ET.parse(path).getroot().find(namespace + "keyboard")
    for bind in keyboard.findall(namespace + "keybind"):
        parts = bind.get("key").split()[0].split("-")
        action = bind.find(namespace + "action")
        rows.append(("openbox", f"{package}:rc.xml:{action.get('name') if action is not None else ''}",
                     words(parts[:-1], parts[-1])))
    return rows


def main(folders):
    rows = []
    for folder in folders:
        package = os.path.basename(os.path.normpath(folder))
        desktop = "Cinnamon" if "cinnamon" in package or "muffin" in package else (
            "MATE" if "mate" in package or "marco" in package else "GNOME")
        for base, _, files in os.walk(folder):
            if base.endswith("glib-2.0/schemas"):
                rows += schemas(package, base, desktop)
            if "xfce4-keyboard-shortcuts.xml" in files:
                rows += xfce(package, os.path.join(base, "xfce4-keyboard-shortcuts.xml"))
            if base.endswith("xdg/openbox") and "rc.xml" in files:
                rows += openbox(package, os.path.join(base, "rc.xml"))
    for row in sorted(set(rows)):
        print("\t".join(row))


if __name__ == "__main__":
    main(sys.argv[1:])
