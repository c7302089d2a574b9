#!/usr/bin/python3
"""Nothing lost when the client dies: the real client killed (SIGKILL) with dictations on their
way, then started again.

One account signs in by e-mail, driven through the accessibility bus as a user would (see
screen_reader_walk.py). Two dictations are cut off: one while its upload waits for an answer the
backend holds back, one after its key-up while the backend is down (port closed; the client
started while it was). The client is killed each time. Later, it is killed while it records, and
after the backend answered but before the row could be stored. The backend comes back and the client starts again with the stored session:
each dictation ends as exactly one row of the history with its text, and the outbox is empty.
A third is cut off while it records: after the next start it is stored at the length recorded
until the kill.
Then a second account signs in on the same machine while the first one has a dictation waiting:
it never sends it; the first account signs in again and it is stored. Last, the backend is down
for three hotkey dictations made in a terminal: once it is back they are stored in recording
order, and none reaches the terminal.

    outbox_crash.py CLIENT DEVSERVER ARTIFACTS
Runs inside scripts/testenv/run-with.sh --display --keyring --pulse.
"""
import glob
import json
import os
import sqlite3
import subprocess
import sys
import time
import urllib.request
from urllib.parse import urlparse

from screen_reader_walk import AccessibilityBus, Walk, run, start_devserver, wait_for

FIRST = ("erste@example.com", "geheim-erste-42")
SECOND = ("zweite@example.com", "geheim-zweite-42")
TRANSCRIBE = "/main/v1/transcribe"


class Backend:
    """The devserver with its accounts in a file, so that it can go down and come back on the
    same port with the same sessions."""

    def __init__(self, devserver, root):
        self.devserver = devserver
        self.database = os.path.join(root, "devserver.sqlite")
        self.proc, self.url = start_devserver(devserver, "--db", self.database,
                                              "--user", f"{FIRST[0]}:{FIRST[1]}",
                                              "--user", f"{SECOND[0]}:{SECOND[1]}")
        self.port = str(urlparse(self.url).port)

    def down(self):
        self.proc.kill()
        self.proc.wait()
        self.proc = None

    def up(self):
        self.proc, url = start_devserver(self.devserver, "--db", self.database,
                                         "--port", self.port)
        assert url == self.url, f"the devserver came back at {url}, not {self.url}"

    def call(self, method, path, body=None):
        request = urllib.request.Request(self.url + path, method=method,
                                         data=json.dumps(body).encode() if body else None)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.read()

    def hold_next_answer(self):
        self.call("POST", "/_devserver/faults",
                  {"path": TRANSCRIBE, "delay_ms": 60000, "times": 1})

    def refuse_for_now(self):
        self.call("POST", "/_devserver/faults",
                  {"path": TRANSCRIBE, "status": 503, "times": -1})

    def answer_again(self):
        self.call("DELETE", "/_devserver/faults")

    def uploads(self):
        return [r for r in json.loads(self.call("GET", "/_devserver/requests"))
                if r["path"] == TRANSCRIBE]

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def outbox_entries():
    """The kept dictations of every account ("<data>/outbox/<account>/<id>.json")."""
    found = []
    for folder, _, files in os.walk(os.environ["HOME"]):
        if os.path.basename(os.path.dirname(folder)) == "outbox":
            found += [os.path.join(folder, f) for f in files if f.endswith(".json")]
    return sorted(found)


def outbox_files():
    """Every file in the outbox folders: entries, their audio, notes of captures."""
    found = []
    for folder, _, files in os.walk(os.environ["HOME"]):
        if os.path.basename(os.path.dirname(folder)) == "outbox":
            found += [os.path.join(folder, f) for f in files]
    return sorted(found)


def history(order="created_at"):
    """The client's history as its database holds it: (id, text, recorded at) oldest first, or
    in the order stored (order="rowid")."""
    files = glob.glob(os.path.join(os.environ["HOME"], "Documents", "*.sqlite"))
    rows = []
    for path in files:
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
        try:
            rows += connection.execute(
                "SELECT id, generated_text, created_at FROM recordings ORDER BY " + order
            ).fetchall()
        except sqlite3.OperationalError:  # not created yet
            pass
        finally:
            connection.close()
    return rows


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def stored_once(count, failure):
    """Waits for `count` rows, then makes sure no late duplicate follows; returns the rows."""
    check(wait_for(lambda: len(history()) == count, timeout=60), f"{failure}: {history()}")
    time.sleep(3)
    rows = history()
    check(len(rows) == count and len({row[0] for row in rows}) == count,
          f"not once each: {rows}")
    return rows


def sign_in(walk, account):
    wait_for(lambda: walk.shows("Akzeptieren") or walk.shows("Mit Email anmelden"), timeout=30)
    if walk.shows("Akzeptieren"):  # the terms, on the first start only
        walk.press("Akzeptieren")
    walk.press("Mit Email anmelden")
    walk.type_into("Email", account[0])
    walk.type_into("Passwort", account[1])
    walk.press("Anmelden")
    check(wait_for(lambda: walk.shows("Aufnahme starten"), timeout=30),
          f"{account[0]} not signed in: {walk.controls()}")


def sign_out(walk):
    walk.press("Account")
    walk.press("Abmelden")
    # With dictations waiting the client asks first; its own "Abmelden" is the lowest one.
    if wait_for(lambda: walk.shows("Abbrechen"), timeout=5):
        walk.press_last("Abmelden")
    check(wait_for(lambda: walk.shows("Mit Email anmelden"), timeout=30), "not signed out")


def dictate(walk, seconds=1.5):
    walk.press("Aufnahme starten")
    check(walk.control("Aufnahme stoppen"), "the record button does not start a dictation")
    time.sleep(seconds)
    walk.press("Aufnahme stoppen")


class Client:
    """Starts of the real client, one after the other, on the same data folders."""

    def __init__(self, binary, backend, artifacts):
        self.binary, self.backend, self.artifacts = binary, backend, artifacts
        self.starts = 0
        self.walk = None

    def start(self):
        self.starts += 1
        self.walk = Walk.__new__(Walk)
        self.walk.procs = []
        self.walk.__init__(self.binary, self.backend.url, self.artifacts,
                           f"outbox-crash-client-{self.starts}.log")
        return self.walk

    def kill(self):
        self.walk.client.kill()  # SIGKILL: no handler runs, nothing is flushed
        self.walk.client.wait()
        self.walk.close()
        self.walk = None

    def close(self):
        if self.walk:
            self.walk.close()


def crash_with_dictations_on_their_way(client, backend):
    walk = client.start()
    sign_in(walk, FIRST)

    # Killed while the backend holds the answer to its upload.
    backend.hold_next_answer()
    dictate(walk)
    check(wait_for(lambda: len(backend.uploads()) == 1, timeout=20), "the upload never came")
    # The entry is written beside the upload, not before it.
    check(wait_for(lambda: len(outbox_entries()) == 1, timeout=10),
          f"not kept while uploading: {outbox_entries()}")
    client.kill()

    # Killed after the key-up with the backend down: the upload cannot even connect. The client
    # starts while the backend is down, so the first dictation waits too.
    backend.down()
    walk = client.start()
    check(wait_for(lambda: walk.shows("Aufnahme starten"), timeout=30), "no home page")
    dictate(walk)
    check(wait_for(lambda: len(outbox_entries()) == 2, timeout=20),
          f"the second dictation was not kept: {outbox_entries()}")
    time.sleep(1)  # its upload has failed by now
    client.kill()

    backend.up()
    walk = client.start()
    rows = stored_once(2, "after the restart the history holds")
    check(all(text.strip() for _, text, _ in rows), f"a row without its text: {rows}")
    check(wait_for(lambda: not outbox_entries(), timeout=10),
          f"the outbox still holds {outbox_entries()}")
    return walk


def killed_while_recording(client, walk):
    """Killed while it records: the next start sends what was written up to the kill (at most
    the encoder's last quarter second is missing) as one row whose length is the one recorded,
    and leaves nothing in the outbox."""
    walk.press("Aufnahme starten")
    check(walk.control("Aufnahme stoppen"), "the record button does not start a dictation")
    started = time.monotonic()
    time.sleep(3)
    recorded = time.monotonic() - started
    client.kill()

    walk = client.start()
    rows = stored_once(1, "the cut recording was not stored after the restart")
    # The devserver's transcript states the length it decoded: "Aufnahme von 2.81 Sekunden".
    words = rows[0][1].split()
    check(len(words) == 4 and words[0] == "Aufnahme", f"unexpected transcript: {rows[0][1]}")
    stored = float(words[2])
    check(recorded - 0.8 <= stored <= recorded + 0.2,
          f"{stored} s stored for {recorded:.2f} s recorded until the kill")
    check(wait_for(lambda: not outbox_files(), timeout=10),
          f"the outbox still holds {outbox_files()}")
    print(f"outbox crash: {stored} s stored for {recorded:.2f} s recorded until the kill",
          flush=True)
    return walk


def killed_after_the_answer(client, backend, walk):
    """Killed after the backend answered and before the row is stored (the history's database
    held locked meanwhile, as a busy disk would): the next start stores the row from the answer
    the outbox saved, without sending the audio again."""
    uploads = len(backend.uploads())
    database = glob.glob(os.path.join(os.environ["HOME"], "Documents", "*.sqlite"))[0]
    lock = sqlite3.connect(database, isolation_level=None, timeout=10)
    lock.execute("BEGIN EXCLUSIVE")
    try:
        dictate(walk)

        def answered():
            for entry in outbox_entries():
                with open(entry) as file:
                    if "answer" in json.load(file):
                        return True
            return False
        check(wait_for(answered, timeout=20), "the answer was not saved in the outbox")
        check(history_is_locked(database), "the row could be stored meanwhile")
        client.kill()
    finally:
        lock.execute("ROLLBACK")
        lock.close()

    walk = client.start()
    stored_once(1, "the answered dictation was not stored after the restart")
    check(len(backend.uploads()) == uploads + 1, "the audio was sent again")
    check(wait_for(lambda: not outbox_entries(), timeout=10),
          f"the outbox still holds {outbox_entries()}")
    return walk


def history_is_locked(database):
    probe = sqlite3.connect(database, timeout=0)
    try:
        probe.execute("BEGIN IMMEDIATE")
        probe.execute("ROLLBACK")
        return False
    except sqlite3.OperationalError:
        return True
    finally:
        probe.close()


def another_account_never_sends_them(client, backend, walk):
    backend.refuse_for_now()
    dictate(walk)
    check(wait_for(lambda: len(outbox_entries()) == 1, timeout=20), "not kept")
    sign_out(walk)
    backend.answer_again()
    sent_before = len(backend.uploads())

    sign_in(walk, SECOND)
    time.sleep(6)  # longer than the back-off's first wait
    check(len(backend.uploads()) == sent_before,
          "the second account sent the first account's dictation")
    check(history() == [], f"the second account sees {history()}")
    check(len(outbox_entries()) == 1, "the first account's dictation is gone")
    sign_out(walk)

    sign_in(walk, FIRST)
    check(wait_for(lambda: len(history()) == 1, timeout=30),
          f"not sent after the first account came back: {history()}")
    check(wait_for(lambda: not outbox_entries(), timeout=10), "the outbox is not empty")


def pending_ones_arrive_in_order_and_are_not_pasted(backend, root):
    """The backend is down for three hotkey dictations made in a terminal; when it is back, all
    three are stored in the order they were recorded, and nothing reaches the terminal."""
    received = os.path.join(root, "terminal-received")
    open(received, "w").close()
    # Every paste way lands in the file: Ctrl+V as ^V, Ctrl+Shift+V as the text.
    terminal = subprocess.Popen(
        ["xterm", "-u8", "-xrm",
         "XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD)",
         "-e", "sh", "-c", f"stty -icanon -echo; exec cat > {received}"])
    try:
        window = run("xdotool", "search", "--sync", "--class", "XTerm").split()[0]
        run("xdotool", "windowfocus", "--sync", window)
        before = len(history())
        backend.down()
        for count in (1, 2, 3):
            run("xdotool", "keydown", "Super_R")
            time.sleep(1.2)
            run("xdotool", "keyup", "Super_R")
            check(wait_for(lambda: len(outbox_entries()) == count, timeout=20),
                  f"dictation {count} was not kept: {outbox_entries()}")
            time.sleep(1)  # recording times a second apart at least
        backend.up()
        # Within the back-off: after three failures a wait is at most 16 s.
        check(wait_for(lambda: len(history()) == before + 3, timeout=60),
              f"not all stored: {history()}")
        stored = history("rowid")[before:]
        check([row[2] for row in stored] == sorted(row[2] for row in stored),
              f"not stored in recording order: {stored}")
        time.sleep(1)
        check(open(received, "rb").read() == b"",
              f"late text reached the terminal: {open(received, 'rb').read()!r}")
    finally:
        terminal.kill()
        terminal.wait()


def main():
    binary, devserver, artifacts = sys.argv[1:4]
    os.makedirs(artifacts, exist_ok=True)
    bus = AccessibilityBus()
    backend = Backend(devserver, os.environ["SENVO_TEST_ROOT"])
    client = Client(binary, backend, artifacts)
    try:
        walk = crash_with_dictations_on_their_way(client, backend)
        print("outbox crash: both cut-off dictations stored once after the restart", flush=True)
        walk = killed_while_recording(client, walk)
        walk = killed_after_the_answer(client, backend, walk)
        print("outbox crash: killed after the answer, stored once without a second upload",
              flush=True)
        another_account_never_sends_them(client, backend, walk)
        print("outbox crash: another account never sent the first one's dictation", flush=True)
        pending_ones_arrive_in_order_and_are_not_pasted(backend, os.environ["SENVO_TEST_ROOT"])
        print("outbox crash: three pending dictations stored in order, none pasted", flush=True)
    except AssertionError as failure:
        print(f"FAIL {failure}", flush=True)
        for log in sorted(glob.glob(os.path.join(os.environ["SENVO_TEST_ROOT"],
                                                 "outbox-crash-client-*.log"))):
            print(f"--- {os.path.basename(log)}\n" + open(log).read()[-4000:], flush=True)
        return 1
    finally:
        client.close()
        backend.close()
        bus.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
