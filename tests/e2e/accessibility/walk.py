#!/usr/bin/python3
"""Walks the windows of the real app over the session's AT-SPI bus, the way a screen reader
and a keyboard user meet them, and prints per window: interactive nodes, unnamed ones, wrong
roles, nodes reached by Tab and buttons whose press action showed an effect.

    walk.py --app build/test/tavrin [--only settings,onboarding,omnibar,notes] [--check]
            [--fake-ai build/test/tests/fake-ai-service]

--only takes the parts to walk, all of them by default: the windows (settings, onboarding,
omnibar, notes, recorder, screenshot), popups (the sheets, pickers, menus and dialogs the windows
open, and the edit popup) and ai (the omnibar's AI views against the fake AI service, walked
only with --fake-ai).

With --check the exit status is 1 when any window has an unnamed interactive node, a wrong
role, a press that did nothing or a control that Tab does not reach (77 outside the private
desktop session). Each press waits for one effect seen from outside the app: an AT-SPI event
from it (a window, dialog or menu shown, a state, name or value announced) or its settings file
written.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

R = Atspi.Role
S = Atspi.StateType

# The table measured over the release build before keyboard and screen-reader work.
BEFORE = """\
| window / pane | interactive | unnamed | wrong role | reached by Tab |
|---|---|---|---|---|
| onboarding welcome | 1 | 0 | 1 | 2 (with an unnamed filler) |
| onboarding steps 1-4 | 2 | 0 | 1 | 3 |
| onboarding step 5 | 3 | 0 | 2 (practice area is a filler) | 1: Continue, Back unreachable |
| notes | 2 | 0 | 0 | 1 (stuck on "New Note") |
| omnibar | 2 | 1 (the search field) | 0 | 1 |
| screenshot editor | 18 | 3 (2 combo boxes, 1 button) | 1 | 4 |
| settings Home / General / Appearance / Audio | 9 / 15 / 13 / 10 | 0 / 1 / 2 / 2 | 1 / 3 / 2 / 2 | 2 / 9 / 4 / 3 |
| settings Hotkeys | 8 | 0 | 6 (recorder fields are fillers named "Alt + D") | 6 |
| settings Voice to Text / AI Shortcuts / Snippets | 27 / 34 / 9 | 9 / 1 / 0 | 3 / 1 / 2 | 3 / 5 / 3 |"""

# Roles a keyboard or screen-reader user operates.
CONTROL_ROLES = {
    R.PUSH_BUTTON, R.TOGGLE_BUTTON, R.CHECK_BOX, R.RADIO_BUTTON, R.COMBO_BOX, R.TEXT,
    R.ENTRY, R.PASSWORD_TEXT, R.LIST, R.LIST_BOX, R.LIST_ITEM, R.MENU_ITEM, R.CHECK_MENU_ITEM,
    R.RADIO_MENU_ITEM, R.PAGE_TAB, R.SLIDER, R.SPIN_BUTTON, R.LINK, R.TREE, R.TREE_ITEM,
    R.TREE_TABLE, R.TABLE, R.TABLE_CELL, R.MENU, R.SCROLL_BAR, R.DOCUMENT_TEXT,
}
# Roles that say nothing about what a focusable or actionable node is.
VAGUE_ROLES = {
    R.FILLER, R.PANEL, R.UNKNOWN, R.REDUNDANT_OBJECT, R.LABEL, R.STATIC, R.ICON, R.IMAGE,
    R.SECTION, R.INVALID, R.WINDOW,
}
# Items of a list, a radio group, a tab bar or a segmented control share one Tab stop.
GROUPED_ROLES = {R.LIST_ITEM, R.RADIO_BUTTON, R.PAGE_TAB, R.TREE_ITEM, R.TABLE_CELL, R.MENU_ITEM}
PRESSED_ROLES = {R.PUSH_BUTTON}
# Pressed twice, so what they switch is back as it was.
TOGGLED_ROLES = {R.TOGGLE_BUTTON, R.CHECK_BOX}
# Presses the walk leaves to the tests that own them: they end the app, lose data or leave
# the session's desktop.
UNPRESSED = ("Quit", "Delete", "Remove", "Reset", "Clear", "Discard", "Open System Settings",
             "Check for Updates", "Join", "Open in", "Show in", "Sign", "Get an API key",
             "Get API Key", "Learn", "Restart")


def pump(until, timeout):
    """Runs the GLib loop (which delivers AT-SPI events) until until() or the deadline."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        context.iteration(False)
        time.sleep(0.01)
    return until()


class Events:
    """Every AT-SPI event from the app, counted, and the last focused node."""

    def __init__(self, pid):
        self.pid = pid
        self.count = 0
        self.focused = None
        self.focus_count = 0
        self.kinds = []
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in ("object:state-changed", "object:children-changed",
                     "object:property-change", "object:text-changed", "object:selection-changed",
                     "object:visible-data-changed", "object:value-changed", "window:"):
            self.listener.register(kind)

    def on_event(self, event):
        try:
            if event.source is None or event.source.get_process_id() != self.pid:
                return
        except GLib.Error:
            return
        self.count += 1
        self.kinds.append(event.type)
        if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
            self.focused = event.source
            self.focus_count += 1


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def node_key(node):
    try:
        return node.path
    except Exception:  # noqa: BLE001
        return id(node)


def states(node):
    try:
        return node.get_state_set()
    except GLib.Error:
        return Atspi.StateSet.new([])


def name_of(node):
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def role_of(node):
    try:
        return node.get_role()
    except GLib.Error:
        return R.INVALID


def children(node):
    try:
        count = node.get_child_count()
    except GLib.Error:
        return []
    # A long list shows its first rows; the rest are the same kind.
    result = []
    for index in range(min(count, 40)):
        try:
            child = node.get_child_at_index(index)
        except GLib.Error:
            continue
        if child is not None:
            result.append(child)
    return result


def action_names(node):
    try:
        action = node.get_action_iface()
    except GLib.Error:
        return []
    if action is None:
        return []
    try:
        return [action.get_action_name(i) for i in range(action.get_n_actions())]
    except GLib.Error:
        return []


def describe(node):
    return f"{role_of(node).value_nick} '{name_of(node)}'"


class Node:
    def __init__(self, acc, path, parent):
        self.acc = acc
        self.path = path
        self.parent = parent
        self.role = role_of(acc)
        self.name = name_of(acc)
        st = states(acc)
        self.focusable = st.contains(S.FOCUSABLE)
        self.enabled = st.contains(S.ENABLED) or st.contains(S.SENSITIVE)
        self.actions = action_names(acc)
        self.key = node_key(acc)

    @property
    def interactive(self):
        return self.role in CONTROL_ROLES or self.focusable or bool(self.actions)

    def wrong_role(self):
        if self.role in VAGUE_ROLES:
            return f"a {self.role.value_nick} that is focusable or has an action"
        if self.role in PRESSED_ROLES and not self.actions and self.enabled:
            return "a push button without a press action"
        return None

    def label(self):
        return f"{self.role.value_nick} '{self.name}'"


def collect(acc, path=(), parent=None, out=None):
    """The showing nodes under acc, in reading (tree) order."""
    if out is None:
        out = []
    node = Node(acc, path, parent)
    st = states(acc)
    if path and not st.contains(S.SHOWING):
        return out
    out.append(node)
    for index, child in enumerate(children(acc)):
        collect(child, path + (index,), node, out)
    return out


def resolve(root, path):
    acc = root
    for index in path:
        try:
            acc = acc.get_child_at_index(index)
        except GLib.Error:
            return None
        if acc is None:
            return None
    return acc


class App:
    def __init__(self, exe, root, log, ai_url="http://127.0.0.1:9"):
        self.ai_url = ai_url
        self.exe = exe
        self.root = root
        self.log = log
        self.process = None
        self.output = b""

    @property
    def settings_path(self):
        return os.path.join(self.root, "config/Zundra/settings.json")

    def write_settings(self, values):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as f:
            json.dump(values, f)

    def start(self):
        env = dict(os.environ)
        env.update(TAVRIN_ROOT=self.root, TAVRIN_AI_BASE_URL=self.ai_url,
                   ASAN_OPTIONS="detect_leaks=0")
        env.pop("QT_QPA_PLATFORM", None)
        # Straight into the log file: a pipe nobody drains would stop the app once full.
        with open(self.log, "ab") as logfile:
            self.log_start = logfile.tell()
            self.process = subprocess.Popen([self.exe], env=env, stdout=logfile,
                                            stderr=subprocess.STDOUT)
        if not self.wait_for_output(b"Status item shown in the tray", 60):
            raise RuntimeError("the app did not start:\n" + self.output.decode(errors="replace"))
        self.events = Events(self.process.pid)

    def read(self):
        with open(self.log, "rb") as logfile:
            logfile.seek(self.log_start)
            self.output = logfile.read()

    def wait_for_output(self, fragment, timeout):
        def seen():
            self.read()
            return fragment in self.output or self.process.poll() is not None
        pump(seen, timeout)
        return fragment in self.output

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.events = None
        self.process = None

    def application(self):
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                continue
        return None

    def windows(self):
        app = self.application()
        return children(app) if app else []

    def window(self, title, timeout=15):
        found = []

        def look():
            for win in self.windows():
                if name_of(win) == title and states(win).contains(S.SHOWING):
                    found.append(win)
                    return True
            return False
        pump(look, timeout)
        return found[0] if found else None

    def window_with_role(self, roles, timeout=5, title=None):
        found = []

        def look():
            for win in self.windows():
                if title is not None and name_of(win) != title:
                    continue
                if role_of(win) in roles and states(win).contains(S.SHOWING):
                    found.append(win)
                    return True
            return False
        pump(look, timeout)
        return found[0] if found else None


SCREENSHOTS = None


def screenshot(label):
    if not SCREENSHOTS:
        return
    os.makedirs(SCREENSHOTS, exist_ok=True)
    name = "".join(c if c.isalnum() else "-" for c in label) + ".png"
    pump(lambda: False, 0.3)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i",
                    os.environ.get("DISPLAY", ":0"), "-frames:v", "1",
                    os.path.join(SCREENSHOTS, name)], check=False)


def xwindow(title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    return out[-1] if out else None


def xgeometry(title):
    wid = xwindow(title)
    if wid is None:
        return None
    return subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True,
                          text=True).stdout


def activate(title):
    found = []
    pump(lambda: bool(found.append(xwindow(title)) or found[-1]), 10)
    wid = found[-1] if found else None
    if wid:
        subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True)
    return wid


class Problems(list):
    """Printed as they are found too, for a walk cut short."""

    def append(self, problem):
        print("problem: " + problem, file=sys.stderr, flush=True)
        super().append(problem)


# Containers a screen reader announces as the focus enters them: they need a name too.
NAMED_CONTAINERS = {R.LIST, R.LIST_BOX, R.LIST_ITEM, R.MENU, R.POPUP_MENU}


def unnamed_nodes(nodes):
    return [n for n in nodes if not n.name and (n.interactive or n.role in NAMED_CONTAINERS)
            and n.role not in (R.TREE, R.TABLE, R.SCROLL_BAR)]


class Report:
    def __init__(self):
        self.rows = []
        self.problems = Problems()

    def add(self, title, nodes, reached, pressed, worked, notes):
        interactive = [n for n in nodes if n.interactive]
        unnamed = unnamed_nodes(nodes)
        wrong = [(n, n.wrong_role()) for n in interactive if n.wrong_role()]
        self.rows.append((title, len(interactive), len(unnamed), len(wrong), reached,
                          f"{worked}/{pressed}"))
        # As it goes, for a walk cut short.
        print(f"walked {title}: {len(interactive)} interactive, {reached} reached, "
              f"{worked}/{pressed} presses worked", file=sys.stderr, flush=True)
        for n in unnamed:
            self.problems.append(f"{title}: unnamed {n.label()} at {n.path}")
        for n, why in wrong:
            self.problems.append(f"{title}: wrong role: {n.label()} is {why}")
        for note in notes:
            self.problems.append(f"{title}: {note}")

    def table(self):
        lines = ["| window / pane | interactive | unnamed | wrong role | reached by Tab "
                 "| presses that worked |", "|---|---|---|---|---|---|"]
        for title, interactive, unnamed, wrong, reached, presses in self.rows:
            lines.append(f"| {title} | {interactive} | {unnamed} | {wrong} | {reached} "
                         f"| {presses} |")
        return "\n".join(lines)


def is_grouped_with(a, b):
    """a and b are one Tab stop: the same node, one inside the other, or items of one group."""
    if a.key == b.key:
        return True
    pa, pb = a.path, b.path
    if pa[:len(pb)] == pb or pb[:len(pa)] == pa:
        return True
    if a.role in GROUPED_ROLES and b.role in GROUPED_ROLES and pa[:-1] == pb[:-1]:
        return True
    return False


def tab_walk(app, win, nodes, limit, step="Tab"):
    """Presses Tab until the focus comes back to where it started; returns the nodes focused,
    the one focused before the first press included. A multi-line text box keeps Tab as text
    and is left by Ctrl+Tab, as a keyboard user would."""
    focused_now = [n for n in nodes if states(n.acc).contains(S.FOCUSED)]
    seen = [n.key for n in focused_now]
    first = None
    events = app.events
    leave = step
    # Already in a multi-line box (a page that focuses its text area): Tab there is text.
    if step == "Tab" and any(states(n.acc).contains(S.MULTI_LINE) for n in focused_now):
        leave = "ctrl+Tab"
    for _ in range(limit):
        before = events.focus_count
        key(leave)
        if not pump(lambda: events.focus_count > before, 3):
            break
        focused = events.focused
        k = node_key(focused)
        if first is None:
            first = k
        elif k == first:
            break
        seen.append(k)
        if step == "Tab":
            leave = "ctrl+Tab" if states(focused).contains(S.MULTI_LINE) else "Tab"
    return seen


def unreached(nodes, focused_keys):
    by_key = {n.key: n for n in nodes}
    focused = [by_key[k] for k in focused_keys if k in by_key]
    missing = []
    for n in nodes:
        if not n.interactive or not n.enabled:
            continue
        if n.role in (R.SCROLL_BAR, R.MENU, R.TABLE_CELL):
            continue
        if not n.focusable and n.role not in CONTROL_ROLES:
            continue
        if not any(is_grouped_with(n, f) for f in focused):
            missing.append(n)
    return missing


def press_check(app, win_title, nodes, reopen, skip=()):
    """Presses each enabled button, switch and check box through AT-SPI; counts those with an
    effect."""
    pressed = worked = 0
    notes = []
    for n in nodes:
        if n.role not in PRESSED_ROLES | TOGGLED_ROLES or not n.enabled or n.name in skip:
            continue
        if any(n.name.startswith(word) for word in UNPRESSED):
            continue
        if not n.actions:
            notes.append(f"{n.label()} has no press action")
            continue
        win = app.window(win_title, 5)
        acc = resolve(win, n.path) if win else None
        if acc is None or role_of(acc) != n.role or name_of(acc) != n.name:
            continue
        try:
            mtime = os.stat(app.settings_path).st_mtime_ns
        except OSError:
            mtime = None
        before = app.events.count
        windows_before = {node_key(w) for w in app.windows()}
        geometry = xgeometry(win_title)
        try:
            ok = acc.get_action_iface().do_action(0)
        except GLib.Error:
            ok = False
        pressed += 1

        def effect():
            try:
                written = os.stat(app.settings_path).st_mtime_ns != mtime
            except OSError:
                written = False
            if app.events.count > before or written:
                return True
            # A sheet mapped: the first one the settings window opens sends no event the walk
            # sees, though it is listed among the app's windows.
            if any(node_key(w) not in windows_before and states(w).contains(S.SHOWING)
                   for w in app.windows()):
                return True
            # A window resized (Zoom) tells AT-SPI nothing; the X server knows.
            return xgeometry(win_title) != geometry
        # A sheet built for the first time may take a while in a sanitizer build: after the
        # other windows' walks the first shortcut editor came later than 10 s.
        if ok and pump(effect, 30):
            worked += 1
            if n.role in TOGGLED_ROLES:
                again = resolve(app.window(win_title, 5), n.path)
                if again is not None and name_of(again) == n.name:
                    again.get_action_iface().do_action(0)
        else:
            notes.append(f"pressing {n.label()} did nothing")
        # Whatever the press opened closes again, and the pane is shown afresh.
        pump(lambda: False, 0.2)
        for w in app.windows():
            if node_key(w) not in windows_before and states(w).contains(S.SHOWING):
                key("Escape")
                pump(lambda: False, 0.2)
        reopen()
    return pressed, worked, notes



# What a press may open over a window, or as a window of its own.
POPUP_ROLES = {R.DIALOG, R.ALERT, R.POPUP_MENU, R.MENU}
MENU_ROLES = {R.POPUP_MENU, R.MENU}


def listed(app):
    """The app's showing windows, by key."""
    return {node_key(w): w for w in app.windows() if states(w).contains(S.SHOWING)}


def popup_around(node):
    """The dialog, alert or menu node is in, or else its window."""
    last = None
    while node is not None:
        role = role_of(node)
        if role in POPUP_ROLES:
            return node
        if role == R.APPLICATION:
            return last
        last = node
        try:
            node = node.get_parent()
        except GLib.Error:
            return last
    return last


def find_node(root, name, roles=None):
    if root is None:
        return None
    for n in collect(root):
        if n.name == name and (roles is None or n.role in roles):
            return n
    return None


def open_popup(app, press, timeout=10):
    """Runs press() and returns the window, dialog or menu it showed (None: nothing showed): a
    new window of the app, or the dialog or menu (or popup window, which the application does
    not list) the focus moved into."""
    before = listed(app)
    focus_before = app.events.focus_count
    around_before = node_key(popup_around(app.events.focused)) if app.events.focused else None
    if not press():
        return None
    result = []

    def look():
        for k, acc in listed(app).items():
            if k not in before:
                result.append(acc)
                return True
        if app.events.focus_count > focus_before:
            around = popup_around(app.events.focused)
            if around is not None and node_key(around) not in before \
                    and node_key(around) != around_before:
                result.append(around)
                return True
        return False
    pump(look, timeout)
    return result[0] if result else None


def press_node(node):
    def press():
        if node is None or not node.actions:
            return False
        try:
            return node.acc.get_action_iface().do_action(0)
        except GLib.Error:
            return False
    return press


def gone(app, popup, timeout=5):
    return pump(lambda: not states(popup).contains(S.SHOWING), timeout)


def walk_popup(report, app, label, popup, close="Cancel", choose=None):
    """A dialog, alert, sheet or menu a press opened: names, roles and the keyboard inside it
    (Tab, or the arrows in a menu); then closed by its close button through AT-SPI (the
    press's effect: the popup gone), by choose(nodes) (which returns the presses made and those
    that worked), or by Escape."""
    notes = []
    role = role_of(popup)
    if role not in POPUP_ROLES | {R.FRAME}:
        notes.append(f"the popup is a {role.value_nick}, not a dialog, alert or menu")
    nodes = collect(popup)
    interactive = [n for n in nodes if n.interactive]
    enabled = [n for n in interactive if n.enabled]
    step = "Down" if role in MENU_ROLES else "Tab"
    limit = len(interactive) + 4
    if role in MENU_ROLES:
        notes += window_around_problems(popup, nodes)
        # A select's menu stops at its last row: one Down more would only wait for a focus
        # that never moves.
        choices = len([n for n in interactive if n.enabled and n.role in CHOICE_ROLES])
        limit = max(1, choices - 1) if choices else limit
    focused = tab_walk(app, popup, nodes, limit, step)
    screenshot(label)
    missing = unreached(nodes, focused)
    for n in missing:
        notes.append(f"{step} does not reach {n.label()}")
    reached = f"{len(enabled) - len(missing)} of {len(enabled)}"
    pressed = worked = 0
    closer = next((n for n in nodes if n.role == R.PUSH_BUTTON and n.name == close), None)
    if choose is not None:
        pressed, worked = choose(nodes, notes)
    elif closer is not None:
        pressed = 1
        press_node(closer)()
        if gone(app, popup):
            worked = 1
        else:
            notes.append(f"pressing {closer.label()} did not close it")
    if not gone(app, popup, 0.1):
        key("Escape")
        if not gone(app, popup):
            notes.append("Escape did not close it")
    report.add(label, nodes, reached, pressed, worked, notes)
    if role not in POPUP_ROLES | {R.FRAME}:
        report.rows[-1] = report.rows[-1][:3] + (report.rows[-1][3] + 1,) + report.rows[-1][4:]


def window_of(node):
    """The top-level window node is shown in (node itself for a window of its own)."""
    while node is not None:
        try:
            parent = node.get_parent()
        except GLib.Error:
            return None
        if parent is None or role_of(parent) == R.APPLICATION:
            return node
        node = parent
    return None


def window_around_problems(popup, popup_nodes):
    """A menu shown inside its window brings parts of its own into the window's tree (the
    panel that holds it, which takes the focus on a click): the whole tree is checked while the
    menu is open, the menu's own nodes apart."""
    win = window_of(popup)
    if win is None or node_key(win) == node_key(popup):
        return []
    inside = {n.key for n in popup_nodes}
    problems = []
    for n in collect(win):
        if n.key in inside or not n.interactive and n.role not in NAMED_CONTAINERS:
            continue
        if n in unnamed_nodes([n]):
            problems.append(f"while the menu is open, unnamed {n.label()} in its window at "
                            f"{n.path}")
        if n.wrong_role():
            problems.append(f"while the menu is open, wrong role in its window: {n.label()} is "
                            f"{n.wrong_role()}")
    return problems


def walk_opened_by(report, app, root, name, label, roles=None, close="Cancel"):
    """Presses the control named name under root through AT-SPI and walks what it opened."""
    node = find_node(root, name, roles)
    if node is None:
        report.problems.append(f"{label}: no control '{name}' to open it")
        report.rows.append((label, 0, 0, 0, "-", "-"))
        return None
    popup = open_popup(app, press_node(node))
    if popup is None:
        report.problems.append(f"{label}: pressing {node.label()} opened nothing")
        report.rows.append((label, 0, 0, 0, "-", "0/1"))
        return None
    walk_popup(report, app, label, popup, close)
    return popup


def walk_combos(report, app, find_root, label):
    """Each combo box (picker) under the root find_root() gives: opened, its list walked,
    closed again."""
    root = find_root()
    combos = [n for n in collect(root) if n.role == R.COMBO_BOX and n.enabled and n.actions] \
        if root is not None else []
    for combo in combos:
        root = find_root()
        fresh = resolve(root, combo.path) if root is not None else None
        if fresh is None or name_of(fresh) != combo.name:
            continue
        walk_opened_by(report, app, root, combo.name, f"{label}: '{combo.name}' picker",
                       {R.COMBO_BOX}, close=None)


CHOICE_ROLES = {R.MENU_ITEM, R.CHECK_MENU_ITEM, R.RADIO_MENU_ITEM, R.LIST_ITEM}


def choose_other(app, popup):
    """Chooses, through AT-SPI, the item after the checked one of a select's menu: the choice
    is written to the settings file and the menu closes."""
    def choose(nodes, notes):
        items = [n for n in nodes if n.role in CHOICE_ROLES and n.enabled and n.actions]
        checked = [i for i, n in enumerate(items) if states(n.acc).contains(S.CHECKED)]
        if len(items) < 2:
            # One microphone or one choice: nothing else to choose; Escape closes it.
            return 0, 0
        target = items[(checked[0] + 1) % len(items) if checked else 0]
        try:
            mtime = os.stat(app.settings_path).st_mtime_ns
        except OSError:
            mtime = None

        def written():
            try:
                return os.stat(app.settings_path).st_mtime_ns != mtime
            except OSError:
                return False
        if not press_node(target)():
            notes.append(f"{target.label()} has no press action")
            return 1, 0
        if not pump(written, 10):
            notes.append(f"choosing {target.label()} wrote no setting")
            return 1, 0
        if not gone(app, popup):
            notes.append(f"choosing {target.label()} left the menu open")
            return 1, 0
        return 1, 1
    return choose


def walk_selects(report, app, find_root, label):
    """Each select of a pane opened by its press action, its menu walked and another item
    chosen through AT-SPI; a picker that opens a panel is walked and closed by Escape."""
    root = find_root()
    combos = [n for n in collect(root) if n.role == R.COMBO_BOX and n.enabled and n.actions] \
        if root is not None else []
    for combo in combos:
        root = find_root()
        fresh = resolve(root, combo.path) if root is not None else None
        if fresh is None or name_of(fresh) != combo.name:
            continue
        title = f"{label}: '{combo.name}' select"
        popup = open_popup(app, press_node(Node(fresh, combo.path, None)))
        if popup is None:
            report.problems.append(f"{title}: pressing it opened nothing")
            report.rows.append((title, 0, 0, 0, "-", "0/1"))
            continue
        menu = role_of(popup) in MENU_ROLES
        walk_popup(report, app, title, popup, close=None,
                   choose=choose_other(app, popup) if menu else None)


def walk_window(report, app, title, label, reopen=lambda: None, press=True, skip=(), tab=True):
    win = app.window(title)
    if win is None:
        app_node = app.application()
        shown = [f"{describe(w)}" for w in app.windows()]
        report.problems.append(f"{label}: no window '{title}' on the accessibility bus (app "
                               f"{'found' if app_node else 'not found'}; windows: {shown})")
        report.rows.append((label, 0, 0, 0, "-", "-"))
        return
    notes = []
    role = role_of(win)
    if role not in (R.FRAME, R.DIALOG, R.ALERT):
        notes.append(f"the window is a {role.value_nick}, not a frame")
    nodes = collect(win)
    interactive = [n for n in nodes if n.interactive]
    if tab:
        activate(title)
        focused = tab_walk(app, win, nodes, len(interactive) + 8)
        # One more Tab so a control shows its keyboard focus ring in the picture.
        key("Tab")
        screenshot(label)
        missing = unreached(nodes, focused)
        for n in missing:
            notes.append(f"Tab does not reach {n.label()}")
        reachable = len([n for n in interactive if n.enabled]) - len(missing)
        reached = f"{reachable} of {len([n for n in interactive if n.enabled])}"
    else:
        reached = "n/a (a panel that takes no focus)"
    pressed = worked = 0
    if press:
        pressed, worked, press_notes = press_check(app, title, nodes, reopen, skip)
        notes += press_notes
    report.add(label, nodes, reached, pressed, worked, notes)
    if role not in (R.FRAME, R.DIALOG, R.ALERT):
        report.rows[-1] = report.rows[-1][:3] + (report.rows[-1][3] + 1,) + report.rows[-1][4:]


def walk_recorder(report, app):
    """The bar idle (a thin line without buttons) and recording. It is a panel that never takes
    the focus: the hot keys drive it, so Tab has nothing to reach."""
    walk_window(report, app, "Tavrin Recorder", "recorder bar (idle)", press=False, tab=False)
    started = b"Engine started successfully"

    def record():
        """A new recording, once the bar is back to idle: each button is pressed in one."""
        def idle():
            win = app.window("Tavrin Recorder", 1)
            busy = ("Stop recording", "Cancel recording", "Processing", "Retry transcription")
            return win is not None and not any(n.name in busy for n in collect(win))
        # A stop ends in an error here (no AI service answers), which the cancel key dismisses.
        if not pump(idle, 3):
            key("ctrl+Escape")
            pump(idle, 20)
        app.read()
        before = app.output.count(started)
        key("alt+d")

        def recording():
            app.read()
            return app.output.count(started) > before
        return pump(recording, 20)
    if not record():
        report.problems.append("recorder bar: recording did not start")
        return
    walk_window(report, app, "Tavrin Recorder", "recorder bar (recording)", record, tab=False)
    key("ctrl+Escape")


def hotkeys():
    # Ctrl+Alt+H notes, Alt+Space omnibar, Alt+D and Ctrl+Escape recording, Ctrl+Shift+2
    # screenshot (Carbon-style
    # codes: 0x100 Ctrl, 0x800 Alt), written so that the defaults never matter.
    def shortcut(code, mods):
        return json.dumps({"carbonKeyCode": code, "carbonModifiers": mods}, separators=(",", ":"))
    return {"KeyboardShortcuts_openNotes": shortcut(4, 0x900),
            "KeyboardShortcuts_showOmnibar": shortcut(49, 0x800),
            "KeyboardShortcuts_toggleRecording": shortcut(2, 0x800),
            "KeyboardShortcuts_cancelRecording": shortcut(53, 0x100),
            "KeyboardShortcuts_takeScreenshot": shortcut(19, 0x300)}


SETTINGS_PANES = ("Home", "General", "Appearance", "Audio", "Hotkeys", "Voice to Text",
                  "AI Shortcuts", "Snippets")
SIDEBAR_ROLES = (R.LIST_ITEM, R.TOGGLE_BUTTON, R.PUSH_BUTTON, R.PAGE_TAB)


def walk_settings(report, app, exe, popups=False):
    # A second start hands over to the running app, which opens its settings window.
    subprocess.run([exe], env=dict(os.environ, TAVRIN_ROOT=app.root,
                                   ASAN_OPTIONS="detect_leaks=0"), capture_output=True)
    if app.window("Tavrin Settings") is None:
        report.problems.append("settings: the window did not open")
        return

    def select(pane):
        w = app.window("Tavrin Settings", 5)
        if w is None:
            return False
        for n in collect(w):
            if n.role in SIDEBAR_ROLES and n.name == pane:
                if states(n.acc).contains(S.CHECKED) or states(n.acc).contains(S.SELECTED):
                    return True  # already shown
                if not n.actions:
                    report.problems.append(f"settings: the sidebar row '{pane}' has no action")
                    return False
                before = app.events.count
                n.acc.get_action_iface().do_action(0)
                if not pump(lambda: app.events.count > before, 3):
                    report.problems.append(f"settings: pressing the sidebar row '{pane}' did "
                                           "nothing")
                pump(lambda: False, 0.2)
                return True
        report.problems.append(f"settings: no sidebar row '{pane}'")
        return False
    def frame():
        return app.window_with_role({R.FRAME}, title="Tavrin Settings")

    def shortcut_editor(label, opener, pickers):
        sheet = open_popup(app, press_node(find_node(frame(), opener, PRESSED_ROLES)))
        if sheet is None:
            report.problems.append(f"{label}: pressing '{opener}' opened no sheet")
            report.rows.append((label, 0, 0, 0, "-", "0/1"))
            return
        if pickers:
            walk_opened_by(report, app, sheet, "Choose emoji", "emoji picker", close=None)
            walk_combos(report, app, lambda: sheet, label)
        walk_popup(report, app, label, sheet)

    def ai_shortcuts():
        shortcut_editor("settings AI shortcut editor (new)", "Add Shortcut", True)
        # The same pickers: walked once.
        shortcut_editor("settings AI shortcut editor (edit)", "Edit shortcut", False)

    def snippets():
        # An empty list offers its first snippet in the middle of the pane instead.
        opener = "Add Snippet" if find_node(frame(), "Add Snippet", PRESSED_ROLES) \
            else "Add Your First Snippet"
        walk_opened_by(report, app, frame(), opener, "settings snippet editor (new)",
                       PRESSED_ROLES)
        if find_node(frame(), "Edit snippet", PRESSED_ROLES) is None:
            add_snippet(opener)
        reveal("Edit snippet")
        walk_opened_by(report, app, frame(), "Edit snippet", "settings snippet editor (edit)",
                       PRESSED_ROLES)
        reveal("Delete snippet")
        walk_opened_by(report, app, frame(), "Delete snippet",
                       "settings snippet delete confirmation", PRESSED_ROLES)

    def reveal(name):
        """A card shows its buttons while the pointer or the focus is on it: Tab to them."""
        activate("Tavrin Settings")
        events = app.events
        for _ in range(40):
            if find_node(frame(), name, PRESSED_ROLES) is not None:
                return
            before = events.focus_count
            key("ctrl+Tab" if events.focused is not None
                and states(events.focused).contains(S.MULTI_LINE) else "Tab")
            pump(lambda: events.focus_count > before, 3)

    def add_snippet(opener):
        """One snippet, typed into the new-snippet sheet and saved through AT-SPI."""
        sheet = open_popup(app, press_node(find_node(frame(), opener, PRESSED_ROLES)))
        if sheet is None:
            report.problems.append("settings snippet editor: it did not open again")
            return
        # The sheet opens on its name field.
        subprocess.run(["xdotool", "type", "Signature"], check=True)
        expansion = next((n for n in collect(sheet) if n.role == R.TEXT
                          and states(n.acc).contains(S.MULTI_LINE)), None)
        if expansion is not None:
            try:
                expansion.acc.get_component_iface().grab_focus()
            except GLib.Error:
                pass
            pump(lambda: False, 0.3)
            subprocess.run(["xdotool", "type", "Best regards"], check=True)
        save = find_node(sheet, "Save", PRESSED_ROLES)
        if save is None or not save.enabled or not press_node(save)() or not gone(app, sheet):
            report.problems.append("settings snippet editor: Save did not add the snippet")
        pump(lambda: find_node(frame(), "Edit snippet", PRESSED_ROLES) is not None, 5)

    extras = {"AI Shortcuts": ai_shortcuts,
              "Snippets": snippets}
    for pane in SETTINGS_PANES:
        if select(pane):
            walk_window(report, app, "Tavrin Settings", f"settings {pane}",
                        lambda p=pane: select(p), skip=SETTINGS_PANES)
            if popups:
                walk_selects(report, app, frame, f"settings {pane}")
            if popups and pane in extras:
                extras[pane]()


def walk_onboarding(report, exe, root, log):
    for step in range(7):
        app = App(exe, root, log)
        settings = {"onboardingCompleted": False, "onboardingCurrentStep": {"integer": step}}
        settings.update(hotkeys())
        app.write_settings(settings)
        app.start()
        try:
            label = "onboarding welcome" if step == 0 else f"onboarding step {step}"
            walk_window(report, app, "Welcome to Tavrin AI", label, press=False)
            # Continue (or its step's own word) moves to the next step: the step stored.
            win = app.window("Welcome to Tavrin AI", 5)
            if win is not None and step < 6:
                # The step's own button, last in the footer; a step that waits for the user
                # (a key to check) keeps it disabled.
                buttons = [n for n in collect(win) if n.role == R.PUSH_BUTTON
                           and n.name not in ("Back", "")]
                primary = buttons[-1] if buttons and buttons[-1].enabled else None
                if primary and primary.actions:
                    primary.acc.get_action_iface().do_action(0)

                    def stepped():
                        try:
                            with open(app.settings_path, encoding="utf-8") as f:
                                stored = json.load(f).get("onboardingCurrentStep")
                        except (OSError, ValueError):
                            return False
                        value = stored.get("integer") if isinstance(stored, dict) else stored
                        try:
                            return int(value) == step + 1
                        except (TypeError, ValueError):
                            return False
                    if pump(stepped, 5):
                        report.rows[-1] = report.rows[-1][:5] + (report.rows[-1][5] + "; "
                                                                 + primary.name + " steps on",)
                    else:
                        report.problems.append(f"{label}: pressing '{primary.name}' did not "
                                               "move to the next step")
        finally:
            app.stop()


def walk_hotkey_window(report, app, keys, title, label):
    key(keys)
    walk_window(report, app, title, label)
    key("Escape")



def wait_line(app, fragment, timeout):
    """Waits for one more log line holding fragment than the log holds now."""
    fragment = fragment.encode()
    app.read()
    before = app.output.count(fragment)

    def seen():
        app.read()
        return app.output.count(fragment) > before
    return lambda: pump(seen, timeout)


def walk_screenshot(report, app, popups=False):
    """The editor over a region dragged on the capture overlay, its pickers, and the question
    Escape asks; Discard, pressed through AT-SPI, ends it."""
    overlay = wait_line(app, "Capture overlay up", 15)
    shown = wait_line(app, "Editor shown", 20)
    key("ctrl+shift+2")
    if not overlay():
        report.problems.append("screenshot editor: the capture overlay did not come up")
        return
    for args in (["mousemove", "200", "200", "mousedown", "1"], ["mousemove", "360", "320"],
                 ["mousemove", "520", "440", "mouseup", "1"]):
        subprocess.run(["xdotool", *args], check=True)
    if not shown():
        report.problems.append("screenshot editor: the editor did not open after a drag")
        return
    walk_window(report, app, "Screenshot", "screenshot editor", skip=EDITOR_ENDS)
    if popups:
        walk_combos(report, app, lambda: app.window("Screenshot", 5), "screenshot editor")
    activate("Screenshot")
    alert = open_popup(app, lambda: key("Escape") or True)
    if alert is None:
        report.problems.append("screenshot editor: Escape asked nothing")
        return
    walk_popup(report, app, "screenshot discard alert", alert)
    alert = open_popup(app, lambda: key("Escape") or True)
    discard = find_node(alert, "Discard", PRESSED_ROLES)
    if discard is None or not press_node(discard)() or xwindow_gone("Screenshot") is False:
        report.problems.append("screenshot discard alert: pressing Discard did not close the "
                               "editor")


# The editor's buttons that end it or leave the session's desktop: pressed by the screenshot
# tests.
EDITOR_ENDS = ("Copy", "Save", "Done", "Close", "Share", "Upload", "Copy to Clipboard")


def xwindow_gone(title):
    return pump(lambda: xwindow(title) is None, 10)


def notes_window(app):
    """The notes window, whose title follows the note shown."""
    others = ("Omnibar", "Tavrin Recorder", "Tavrin Settings", "Screenshot")
    for win in app.windows():
        if role_of(win) == R.FRAME and states(win).contains(S.SHOWING) \
                and name_of(win) not in others:
            return win
    return None


def walk_notes(report, app, popups=False):
    """The notes window, a row's menu (the menu key on a row) and the question Delete asks."""
    key("ctrl+alt+h")
    walk_window(report, app, "Notes", "notes")
    if not popups:
        return
    win = notes_window(app)
    rows = [n for n in collect(win) if n.role == R.LIST_ITEM] if win else []
    if not rows:
        report.problems.append("notes: no note row to open a menu on")
        return

    def open_menu():
        # Tab to the list as a keyboard user does (AT-SPI's grab_focus on a row of Qt's list
        # view only raises the window), then the menu key on its current row.
        activate(name_of(win))
        events = app.events
        for _ in range(12):
            before = events.focus_count
            key("ctrl+Tab" if events.focused is not None
                and states(events.focused).contains(S.MULTI_LINE) else "Tab")
            if not pump(lambda: events.focus_count > before, 3):
                return False
            if role_of(events.focused) in (R.LIST, R.LIST_ITEM):
                break
        else:
            return False
        key("Menu")
        return True
    menu = open_popup(app, open_menu)
    if menu is None:
        report.problems.append("notes: the menu key on a row opened no menu")
    else:
        walk_popup(report, app, "notes row menu", menu, close=None)
    menu = open_popup(app, open_menu)
    if menu is not None:
        walk_opened_by(report, app, menu, "Delete", "notes delete confirmation",
                       {R.MENU_ITEM, R.PUSH_BUTTON, R.LIST_ITEM})
    key("Escape")


def walk_edit_popup(report, app):
    """The popup a selection in a note's text shows beside it. It leaves the keyboard in the
    text, where the selection can still grow; Ctrl+Tab from the text enters it."""
    win = notes_window(app)
    texts = [n for n in collect(win) if n.role in (R.TEXT, R.DOCUMENT_TEXT, R.ENTRY)
             and states(n.acc).contains(S.MULTI_LINE)] if win else []
    if not texts:
        report.problems.append("edit popup: no note text to select in")
        return
    try:
        texts[0].acc.get_component_iface().grab_focus()
    except GLib.Error:
        pass
    pump(lambda: False, 0.3)
    subprocess.run(["xdotool", "type", "hello wrold"], check=True)
    key("shift+Home")
    found = []

    def shown():
        for n in collect(notes_window(app) or win):
            if n.role == R.DIALOG:
                found.append(n.acc)
                return True
        return False
    if not pump(shown, 10):
        report.problems.append("edit popup: a selection in a note showed no popup")
        return
    popup = found[0]
    events = app.events
    before = events.focus_count
    key("ctrl+Tab")
    inside = pump(lambda: events.focus_count > before
                  and node_key(popup_around(events.focused)) == node_key(popup), 3)
    if not inside:
        report.problems.append("edit popup: Ctrl+Tab from the text did not enter the popup")
    walk_popup(report, app, "edit popup", popup, close=None)


def walk_omnibar_ai(report, app):
    """The omnibar's answer view: an AI shortcut run on typed text against the fake service."""
    answered = wait_line(app, "AI API success", 30)
    # Shown again at once after the search view's Escape: the hot key alone gives the search
    # field the focus.
    key("alt+space")
    win = app.window("Omnibar")
    if win is None:
        report.problems.append("omnibar AI result: the omnibar did not open")
        return
    search = [n for n in collect(win) if n.role == R.TEXT]
    if not search or not pump(lambda: states(search[0].acc).contains(S.FOCUSED), 5):
        report.problems.append("omnibar shown again: the search field has no focus")
    manual = wait_line(app, "manual input mode", 20)
    subprocess.run(["xdotool", "type", "fix gram"], check=True)
    key("Return")
    # Nothing is selected in front: the view asks for the text to send.
    if not manual():
        report.problems.append("omnibar AI result: the shortcut asked for no text")
        key("Escape")
        return
    subprocess.run(["xdotool", "type", "I wrote teh text"], check=True)
    walk_window(report, app, "Omnibar", "omnibar AI manual input", press=False)
    # Its Run Shortcut, pressed through AT-SPI, sends the text: the answer comes back.
    run = find_node(app.window("Omnibar", 5), "Run Shortcut", PRESSED_ROLES)
    if run is None or not press_node(run)():
        report.problems.append("omnibar AI manual input: no Run Shortcut to press")
        key("ctrl+Return")
    if not answered():
        report.problems.append("omnibar AI result: no answer from the fake AI service")
        key("Escape")
        return
    report.rows[-1] = report.rows[-1][:5] + ("1/1; Run Shortcut answered",)
    walk_window(report, app, "Omnibar", "omnibar AI result", press=False)
    # Back to the search, then away.
    key("Escape")
    pump(lambda: find_node(app.window("Omnibar", 1), "Copy") is None, 5)
    key("Escape")
    pump(lambda: app.window("Omnibar", 0.1) is None, 5)


KEY_ATTRIBUTES = ["service", "com.zundra.ai", "account", "openrouter-api-key"]


def set_api_key(key):
    """The app's AI key in the session's keyring: stored, or cleared for None."""
    if key is None:
        # Exits 1 when there was nothing to clear.
        subprocess.run(["secret-tool", "clear", *KEY_ATTRIBUTES])
    else:
        subprocess.run(["secret-tool", "store", "--label=Tavrin: com.zundra.ai", *KEY_ATTRIBUTES],
                       input=key.encode(), check=True)


def start_fake_ai(program, root):
    """The fake AI service on a free port of 127.0.0.1, answering every chat with one text."""
    script = os.path.join(root, "answers.json")
    with open(script, "w", encoding="utf-8") as f:
        json.dump({"defaults": {"/chat/completions": {"content": "I wrote the text"}}}, f)
    process = subprocess.Popen([program, "--script", script], stdout=subprocess.PIPE)
    line = process.stdout.readline().decode()
    if not line.startswith("PORT "):
        process.terminate()
        raise RuntimeError("the fake AI service did not start: " + line)
    return process, int(line.split()[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--only", default="settings,onboarding,omnibar,notes,recorder,screenshot,"
                                           "popups,ai")
    parser.add_argument("--fake-ai", help="the fake AI service program, for the omnibar's answer")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--log")
    parser.add_argument("--screenshots", help="a folder for a picture of each window walked")
    args = parser.parse_args()
    global SCREENSHOTS
    SCREENSHOTS = args.screenshots
    if not os.environ.get("TAVRIN_SESSION") or not shutil.which("xdotool"):
        print("needs the private desktop session (scripts/desktop-session)")
        return 77 if args.check else 1
    print("Before (release build, by an earlier walk):")
    print(BEFORE)
    print()
    Atspi.init()
    only = args.only.split(",")
    report = Report()
    with tempfile.TemporaryDirectory() as root:
        log = args.log or os.path.join(root, "tavrin.log")
        # The session's keyring is shared with the other tests: the walk decides what it holds.
        # Onboarding is walked as a new user meets it, the rest as one with a key, whose panes
        # show the model pickers.
        set_api_key(None)
        if "onboarding" in only:
            walk_onboarding(report, args.app, os.path.join(root, "onboarding"), log)
        set_api_key("sk-or-accessibility-walk-0123456789")
        fake = start_fake_ai(args.fake_ai, root) if args.fake_ai and "ai" in only else None
        app = App(args.app, os.path.join(root, "app"), log,
                  f"http://127.0.0.1:{fake[1]}" if fake else "http://127.0.0.1:9")
        settings = {"onboardingCompleted": True}
        settings.update(hotkeys())
        app.write_settings(settings)
        app.start()
        try:
            if "recorder" in only:
                walk_recorder(report, app)
            if "omnibar" in only:
                walk_hotkey_window(report, app, "alt+space", "Omnibar", "omnibar")
                if fake is not None and "ai" in only:
                    walk_omnibar_ai(report, app)
            if "notes" in only:
                walk_notes(report, app, "popups" in only)
                if "popups" in only:
                    walk_edit_popup(report, app)
                key("Escape")
            if "screenshot" in only:
                walk_screenshot(report, app, "popups" in only)
            if "settings" in only:
                walk_settings(report, app, args.app, "popups" in only)
        finally:
            app.stop()
            if fake is not None:
                fake[0].terminate()
                fake[0].wait()
    print("Problems:")
    for problem in report.problems:
        print("  " + problem)
    if not report.problems:
        print("  none")
    print()
    print("Now:")
    print(report.table())
    return 1 if args.check and report.problems else 0


if __name__ == "__main__":
    sys.exit(main())
