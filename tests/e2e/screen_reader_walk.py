#!/usr/bin/python3
"""The screens as a screen-reader user walks them, through the accessibility bus (AT-SPI).

One client start against the devserver: page by page, every control must have a name, a role
and its states; pressing a control through the bus must do what a click does (the same page,
once); Tab must reach every control of the page, in reading order. The password must never
reach the bus in the clear.

    screen_reader_walk.py CLIENT DEVSERVER ARTIFACTS
Runs inside scripts/testenv/run-with.sh --display --keyring (Debian's /usr/bin/python3, which
has pyatspi).
"""
import os
import json
import re
import subprocess
import sys
import time
import urllib.request

import pyatspi
from gi.repository import GLib

EMAIL = "walk@example.com"
PASSWORD = "geheim-walk-42"
WAIT = 10.0  # seconds for one condition; a loaded machine needs some

# The roles a user operates; everything else (labels, panels) is read, not pressed.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM,
}
TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}

failures = []


def fail(page, message):
    failures.append(f"{page}: {message}")
    print(f"FAIL {page}: {message}", flush=True)


def pump(seconds):
    """Lets the bus's events in (focus changes) while time passes."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(predicate, timeout=WAIT, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        result = predicate()
        if result or time.monotonic() > end:
            return result
        pump(interval)


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


class AccessibilityBus:
    """Turns the session's accessibility bus on, as a screen reader's start does; ends the
    bus launcher and the registry it started (they outlive the session bus) by their ids."""

    def __init__(self):
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                f"string:{prop}", "variant:boolean:true")
        self.pids = [self._pid("--session", "org.a11y.Bus")]
        address = re.search(r'string "([^"]+)"', run(
            "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
            "org.a11y.Bus.GetAddress")).group(1)
        self.address = address

    @staticmethod
    def _pid(bus, name):
        reply = run("dbus-send", bus, "--print-reply", "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                    f"string:{name}")
        return int(reply.split()[-1])

    def close(self):
        try:
            self.pids.append(self._pid(f"--address={self.address}", "org.a11y.atspi.Registry"))
        except subprocess.CalledProcessError:
            pass
        for pid in self.pids:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass


class Control:
    def __init__(self, acc):
        self.acc = acc
        self.role = acc.getRole()
        self.role_name = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        states = acc.getState()
        self.focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        self.focused = states.contains(pyatspi.STATE_FOCUSED)
        self.enabled = states.contains(pyatspi.STATE_ENABLED)
        self.checked = states.contains(pyatspi.STATE_CHECKED)
        extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.x, self.y, self.width, self.height = extents.x, extents.y, extents.width, extents.height
        try:
            action = acc.queryAction()
            self.actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            self.actions = []

    @property
    def label(self):
        """What a screen reader announces it by: a password edit's name is its description."""
        if self.role == pyatspi.ROLE_PASSWORD_TEXT and not self.name:
            return self.description
        return self.name

    def text(self):
        try:
            return self.acc.queryText().getText(0, -1)
        except NotImplementedError:
            return None

    def __repr__(self):
        return f"{self.role_name} {self.label!r}"


def start_devserver(devserver, *arguments):
    """The devserver on a loopback port; returns its process and its URL."""
    server = subprocess.Popen([devserver, *arguments], stdout=subprocess.PIPE, text=True)
    url = re.search(r"(https?://\S+)", server.stdout.readline()).group(1)
    return server, url


class Walk:
    """One start of the client against the backend at `url`, driven through the bus."""

    def __init__(self, client, url, artifacts, log_name="walk-client.log"):
        self.artifacts = artifacts
        self.procs = getattr(self, "procs", [])
        self.log_path = os.path.join(os.environ["SENVO_TEST_ROOT"], log_name)
        self.server_url = url.rstrip("/")
        # The kit's own texts (the modals' "Schließen") follow the locale.
        env = dict(os.environ, SENVO_BACKEND_URL=url, LANG="de_DE.UTF-8", LC_ALL="de_DE.UTF-8")
        self.client = subprocess.Popen([client], env=env, stdout=open(self.log_path, "w"),
                                       stderr=subprocess.STDOUT)
        self.procs.append(self.client)
        self.focus = None
        pyatspi.Registry.registerEventListener(self._focus_changed, "object:state-changed:focused")
        self.app = wait_for(self._find_app, timeout=30)
        if not self.app:
            raise SystemExit("the client never showed up on the accessibility bus")
        self.window_id = wait_for(self._window_id, timeout=30)
        run("xdotool", "windowfocus", "--sync", self.window_id)

    def script_fault(self, fault):
        """Makes the devserver fail requests as `fault` says; None clears every fault."""
        method, body = ("DELETE", None) if fault is None else ("POST", json.dumps(fault).encode())
        request = urllib.request.Request(f"{self.server_url}/_devserver/faults", data=body,
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        urllib.request.urlopen(request, timeout=10).read()

    @staticmethod
    def _window_id():
        info = subprocess.run(["xwininfo", "-name", "Senvo"], capture_output=True, text=True).stdout
        found = re.search(r"Window id: (0x[0-9a-f]+)", info)
        return str(int(found.group(1), 16)) if found else None

    def _find_app(self):
        if self.client.poll() is not None:
            raise SystemExit("client ended:\n" + open(self.log_path).read())
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            # This start's: one killed before may linger on the bus for a moment.
            try:
                if app is not None and app.name == "senvo" and \
                        app.get_process_id() == self.client.pid:
                    return app
            except Exception:  # gone while read
                continue
        return None

    def _focus_changed(self, event):
        if event.detail1:
            self.focus = event.source

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._focus_changed,
                                                 "object:state-changed:focused")
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()

    # What the page shows now (Qt hands over no control scrolled out of sight: Tab brings
    # those into view). While a dialog is open, only the dialog's: the page beneath does not
    # take the keyboard.
    def controls(self):
        found = []
        dialogs = []

        def visit(acc, into, announced):
            if acc is None:
                return
            try:
                states = acc.getState()
                if acc is not self.app and not states.contains(pyatspi.STATE_SHOWING):
                    return
                role = acc.getRole()
                # A modal dialog holds the focus. A toast is a dialog too, but takes none: it
                # is announced, and its buttons are no Tab stops.
                if role == pyatspi.ROLE_DIALOG:
                    if states.contains(pyatspi.STATE_FOCUSED):
                        into = []
                        dialogs.append(into)
                    else:
                        announced = True
                if role in CONTROL_ROLES:
                    control = Control(acc)
                    control.announced = announced
                    into.append(control)
                children = acc.childCount
            except Exception:  # an element that went away while read
                return
            # One by one: a child that goes away while read (a closing popup) leaves its
            # siblings on the list.
            for index in range(children):
                try:
                    child = acc.getChildAtIndex(index)
                except Exception:
                    continue
                visit(child, into, announced)

        self.app.clearCache()
        visit(self.app, found, False)
        dialogs = [d for d in dialogs if d]  # closed popups may stay on the bus, empty
        return dialogs[-1] if dialogs else found

    def control(self, label, role=None, scroll=True):
        def find():
            for c in self.controls():
                if c.label == label and (role is None or c.role == role):
                    return c
            return None
        found = wait_for(find, timeout=3)
        # Out of sight: Tab on until the page has scrolled it into view, as a keyboard user does.
        for _ in range(40 if scroll and not found else 0):
            run("xdotool", "key", "Tab")
            pump(0.05)
            found = find()
            if found:
                return found
        return found or wait_for(find)

    def press(self, label, role=None, scroll=True):
        c = self.control(label, role, scroll)
        if not c:
            raise AssertionError(f"no control {label!r} among {self.controls()}")
        # What a screen reader does: the first action.
        c.acc.queryAction().doAction(0)
        return c

    def press_last(self, label):
        """The lowest control of that name: a modal's own, not the header's."""
        matches = [c for c in self.controls() if c.label == label]
        if not matches:
            raise AssertionError(f"no control {label!r} among {self.controls()}")
        max(matches, key=lambda c: c.y).acc.queryAction().doAction(0)

    def click(self, label):
        c = self.control(label)
        if not c:
            raise AssertionError(f"no control {label!r}")
        run("xdotool", "mousemove", "--sync", str(c.x + c.width // 2), str(c.y + c.height // 2),
            "click", "1", "mousemove", "0", "0")

    def type_into(self, label, text):
        c = self.control(label)
        c.acc.queryComponent().grabFocus()
        if not wait_for(lambda: self.focused() and self.focused().label == label):
            raise AssertionError(f"{label!r} does not take the focus")
        run("xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace")
        run("xdotool", "type", "--delay", "20", text)

    def focused(self):
        """The control that last took the focus, as the bus announced it."""
        pump(0)
        try:
            return Control(self.focus) if self.focus is not None else None
        except Exception:  # gone since
            return None

    def shows(self, *labels):
        names = {c.label for c in self.controls()}
        return all(label in names for label in labels)

    def settle(self, seconds=0.6):
        time.sleep(seconds)

    def screenshot(self, name):
        subprocess.run(["import", "-window", self.window_id,
                        os.path.join(self.artifacts, f"screen-reader-{name}.png")])

    # The checks of one page.
    def check_page(self, page, landmarks, tab=True):
        if not wait_for(lambda: self.shows(*landmarks)):
            fail(page, f"never showed {landmarks}; shown: {self.controls()}")
            return
        # A page still sliding in shows the one it covers: wait until what shows holds still.
        controls = self.controls()
        for _ in range(20):
            self.settle(0.4)
            again = self.controls()
            if [(c.label, c.role, c.x, c.y) for c in again] == \
                    [(c.label, c.role, c.x, c.y) for c in controls]:
                break
            controls = again
        for c in controls:
            if not c.label:
                fail(page, f"unnamed {c.role_name} at {c.x},{c.y}")
            if not c.actions and c.role not in TEXT_ROLES:
                fail(page, f"{c} offers no action")
            if c.role == pyatspi.ROLE_PASSWORD_TEXT and c.text() and set(c.text()) != {"•"}:
                fail(page, f"{c} hands over its text")
        if tab:
            self.check_tab_order(page, [c for c in controls
                                        if c.focusable and c.enabled and not c.announced])

    def check_tab_order(self, page, focusable):
        """Tab goes round every control of the page once, in reading order, and each one it
        reaches is in sight."""
        expected = {(c.label, c.role) for c in focusable}
        # Where each control stands before Tab scrolls the page: the order to read in.
        places = {}
        for c in focusable:
            places.setdefault((c.label, c.role), (c.y, c.x, c.y + c.height))
        window = self.app.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        seen = []
        for _ in range(len(focusable) * 2 + 4):
            before = self.focus
            run("xdotool", "key", "Tab")
            wait_for(lambda: self.focus is not before, timeout=2, interval=0.02)
            f = self.focused()
            if f is None:
                continue
            key = (f.label, f.role)
            if seen and key == seen[0][0] and len(seen) >= len(expected):
                break
            if f.y < window.y or f.y + f.height > window.y + window.height:
                fail(page, f"Tab reaches {f} out of sight")
            seen.append((key,) + places.get(key, (None, None, None)))
        reached = {key for key, _, _, _ in seen}
        missing = expected - reached
        if missing:
            fail(page, f"Tab never reaches {sorted(missing)}; order: {[k for k, _, _, _ in seen]}")
        # Read from the top: start at the control nearest the top left, then no step goes up
        # by more than a row, and within a row none goes left. Two controls share a row where
        # their heights overlap (a tall button beside a line of text, too).
        # Compared where they stood before Tab scrolled the page: the controls shown then.
        seen = [entry for entry in seen if entry[1] is not None]
        if seen:
            start = min(range(len(seen)), key=lambda i: (seen[i][1], seen[i][2]))
            ring = seen[start:] + seen[:start]
            for (a, ay, ax, a_end), (b, by, bx, b_end) in zip(ring, ring[1:]):
                same_row = by < a_end and ay < b_end
                if (by < ay - 12 and not same_row) or (same_row and bx < ax):
                    fail(page, f"Tab goes back from {a[0]!r} to {b[0]!r}")
                    break


def main():
    client, devserver, artifacts = sys.argv[1:4]
    os.makedirs(artifacts, exist_ok=True)
    bus = AccessibilityBus()
    walk = None
    try:
        walk = Walk.__new__(Walk)
        walk.procs = []
        server, url = start_devserver(devserver, "--user", f"{EMAIL}:{PASSWORD}")
        walk.procs.append(server)
        walk.__init__(client, url, artifacts)
        walk_pages(walk)
    finally:
        if walk:
            walk.close()
        bus.close()
    if failures:
        print(f"{len(failures)} faults found", flush=True)
        return 1
    print("screen reader walk: every page passed", flush=True)
    return 0


HEADER = ["Zur Startseite", "Minimize", "Close"]
SIGNED_IN_HEADER = HEADER + ["Feedback", "Account", "Einstellungen"]


def walk_pages(walk):
    """The pages in the order a user meets them. Each step: where to go (presses through the
    bus), what shows that the page is there, and what a press there must do."""
    # Signed out.
    walk.check_page("welcome", ["Akzeptieren"])
    walk.press("Akzeptieren")
    walk.check_page("welcome, terms accepted", ["Mit Email anmelden", "Neues Konto erstellen"])
    walk.press("Neues Konto erstellen")
    walk.check_page("registration", ["Dein Name", "Passwort", "Registrieren", "Zurück"])
    walk.press("Zurück")
    walk.press("Mit Email anmelden")
    walk.check_page("sign-in", ["Email", "Passwort", "Anmelden", "Password vergessen?", "Zurück"])
    walk.press("Password vergessen?")
    walk.check_page("forgot-password modal", ["Email-Adresse", "Senden"])
    walk.press_last("Schließen")
    wait_for(lambda: not walk.shows("Senden"))

    walk.type_into("Email", EMAIL)
    walk.type_into("Passwort", PASSWORD)
    field = walk.control("Passwort")
    if field.role != pyatspi.ROLE_PASSWORD_TEXT:
        fail("sign-in", f"the password field is a {field.role_name}")
    if field.text() != "•" * len(PASSWORD):
        fail("sign-in", f"the password field hands over {field.text()!r}, not the dots")
    walk.press("Passwort anzeigen")
    wait_for(lambda: walk.control("Passwort").text() == PASSWORD)
    walk.press("Passwort ausblenden")
    walk.press("Anmelden")

    # Signed in.
    walk.check_page("home", SIGNED_IN_HEADER + ["Aufnahme starten"])
    walk.screenshot("home")
    # The header buttons: a press opens the page and stays there, exactly as a click does.
    for button, landmark in (("Account", "Abmelden"), ("Feedback", "Dein Feedback"),
                             ("Einstellungen", "Erscheinungsbild")):
        for how in ("press", "click"):
            getattr(walk, how)(button)
            if not wait_for(lambda: walk.shows(landmark)):
                fail("home", f"{how} on {button!r} does not open its page")
                continue
            walk.settle()
            if not walk.shows(landmark):
                fail("home", f"{how} on {button!r} opens its page and leaves it at once")
            # One step back leads home: the page is on the history once.
            walk.press("Zurück")
            if not wait_for(lambda: walk.shows("Aufnahme starten")):
                fail("home", f"after a {how} on {button!r} one step back does not lead home")
                walk.press("Zur Startseite")
                wait_for(lambda: walk.shows("Aufnahme starten"))

    # A dictation, then its tile: "Senden" opens the details of that recording.
    before = {c.label for c in walk.controls()}
    walk.press("Aufnahme starten")
    if not walk.control("Aufnahme stoppen"):
        fail("home", "the record button does not start a dictation")
    else:
        time.sleep(1.5)
        walk.press("Aufnahme stoppen")
    tile = wait_for(lambda: next((c for c in walk.controls() if c.label not in before
                                  and c.role == pyatspi.ROLE_PUSH_BUTTON
                                  and c.label not in ("Aufnahme stoppen", "Aufnahme starten")),
                                 None), timeout=30)
    if not tile:
        fail("home", f"no recording tile after the dictation: {walk.controls()}")
    else:
        # The client's own window takes no paste: the text is offered on a toast for a while.
        wait_for(lambda: not walk.shows("Text nicht eingefügt"), timeout=30)
        walk.check_page("home with a recording", SIGNED_IN_HEADER + [tile.label])
        # The keyboard's way to the tile's actions: focus on the card shows them.
        # The row belongs to the focused card: Tab would take the focus, and the row, away. A
        # loaded machine may drop a focus request: asked again, as a user would click again.
        for _ in range(3):
            walk.control(tile.label).acc.queryComponent().grabFocus()
            if walk.control("Senden", scroll=False):
                break
        walk.press("Senden", scroll=False)
        walk.check_page("details", SIGNED_IN_HEADER + ["Zurück", "Kopie speichern", "Absenden"])
        walk.screenshot("details")
        walk.press("Zurück")
        wait_for(lambda: walk.shows("Aufnahme starten"))

    # A dictation while the backend drops every upload: a tile of its own says it waits, the
    # focus on it shows its actions, and its deletion asks first.
    walk.script_fault({"path": "/main/v1/transcribe", "drop": True, "times": -1})
    before = {c.label for c in walk.controls()}
    walk.press("Aufnahme starten")
    if walk.control("Aufnahme stoppen"):
        time.sleep(1.5)
        walk.press("Aufnahme stoppen")
    # Its name says which dictation and its state; the time of the next try changes it.
    def waiting_tile():
        return next((c for c in walk.controls() if c.label not in before
                     and c.label.startswith("Diktat von ")
                     and "Wartet auf Verbindung" in c.label), None)
    pending = wait_for(waiting_tile, timeout=30)
    if not pending:
        fail("home", f"no waiting dictation after a failed upload: {walk.controls()}")
    else:
        # The failure's toast offers "Erneut senden" too: gone first.
        wait_for(lambda: not walk.shows("Error during recording"), timeout=30)
        for _ in range(3):
            tile_now = wait_for(waiting_tile)
            if tile_now:
                tile_now.acc.queryComponent().grabFocus()
            if walk.control("Erneut senden", scroll=False):
                break
        for action in ("Abspielen", "Erneut senden", "Löschen"):
            if not walk.control(action, scroll=False):
                fail("home", f"the waiting dictation offers no {action!r}")
        # Deleted after the question, which has the focus and its own "Löschen".
        walk.press("Löschen", scroll=False)
        if not wait_for(lambda: walk.shows("Abbrechen")):
            fail("home", "deleting a waiting dictation asks nothing")
        else:
            walk.screenshot("pending-delete-question")
            walk.press("Löschen", scroll=False)
        if not wait_for(lambda: not any(c.label.startswith("Diktat von ")
                                        for c in walk.controls()), timeout=15):
            fail("home", "the confirmed deletion leaves the waiting dictation")
    walk.script_fault(None)

    # The compact view's history page.
    walk.press("Einstellungen")
    walk.press("Ansicht")
    walk.press("Kompakt")  # the picker closes with the choice
    wait_for(lambda: not walk.shows("Kompakt"))
    walk.press("Zurück")
    walk.press("Historie")
    walk.check_page("history", SIGNED_IN_HEADER + ["Zurück"] + ([tile.label] if tile else []))
    walk.press("Einstellungen")
    walk.press("Ansicht")
    walk.press("Standard")
    wait_for(lambda: not walk.shows("Standard"))
    walk.press("Zur Startseite")
    wait_for(lambda: walk.shows("Aufnahme starten"))

    walk.press("Account")
    walk.check_page("account", SIGNED_IN_HEADER + ["Abmelden", "Zurück"])
    walk.press("Zurück")
    walk.press("Feedback")
    walk.check_page("feedback", SIGNED_IN_HEADER + ["Fehler melden", "Dein Feedback"])
    walk.press("Zurück")

    walk.press("Einstellungen")
    walk.check_page("settings", HEADER + ["Zurück", "Hell", "Dunkel", "System", "Ansicht"])
    if walk.shows("Einstellungen"):
        fail("settings", "the settings page offers a settings button of its own")
    walk.screenshot("settings")
    # Choices and switches: the first action, the one a screen reader calls, selects.
    for label, role in (("Dunkel", pyatspi.ROLE_RADIO_BUTTON), ("Hell", pyatspi.ROLE_RADIO_BUTTON),
                        ("Immer im Vordergrund", pyatspi.ROLE_CHECK_BOX)):
        before = walk.control(label, role)
        if not before:
            fail("settings", f"no {label!r} of the expected role")
            continue
        walk.press(label, role)
        if not wait_for(lambda: walk.control(label, role).checked != before.checked
                        or (before.role == pyatspi.ROLE_RADIO_BUTTON and before.checked)):
            fail("settings", f"the first action ({before.actions[:1]}) of {label!r} changes nothing")
        if label == "Dunkel":
            walk.settle(0.3)
            walk.screenshot("settings-dark")
    walk.press("Immer im Vordergrund", pyatspi.ROLE_CHECK_BOX)

    walk.press("Hotkey")
    # The modal records the keys pressed, Tab among them: no Tab round there.
    walk.check_page("hotkey modal", ["Reset to Default", "Save"], tab=False)
    walk.press_last("Schließen")
    wait_for(lambda: not walk.shows("Save"))
    walk.press("Ansicht")
    walk.check_page("view picker", ["Standard"])
    walk.press_last("Schließen")
    wait_for(lambda: not walk.shows("Ansicht auswählen"))
    walk.press("Mikrofon")
    walk.check_page("microphone picker", ["Zurücksetzen"])
    walk.press_last("Schließen")
    # While the picker is still open, its controls stand in for the page's.
    wait_for(lambda: not walk.shows("Zurücksetzen"))
    walk.press("Einfügen je Anwendung")
    walk.check_page("paste rules", ["Anwendung", "Standard (Strg+V)", "Hinzufügen"])
    walk.press_last("Schließen")
    wait_for(lambda: not walk.shows("Hinzufügen"))

    for tile, landmark in (("Nutzungsbedingungen", "Zurück"), ("Lizenzen", "Zurück"),
                           ("Erweiterte Einstellungen", "Zurück"), ("Über uns", "Zurück")):
        walk.press(tile)
        walk.check_page(f"information page {tile!r}", [landmark])
        walk.press("Zurück")
        wait_for(lambda: walk.shows("Erscheinungsbild"))
    walk.press("Zurück")


if __name__ == "__main__":
    sys.exit(main())
