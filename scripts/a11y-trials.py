#!/usr/bin/python3
"""Trials of what a screen reader and a streamer meet in the paid-message window, as a new user would.

Starts the development host under a private Xvfb (with openbox as its window manager with --wm), its
accessibility bus, and drives the host's own controls and the plugin's window through AT-SPI and xdotool, the
sandbox through its pin endpoint. What a screen reader would say is what AT-SPI tells it: the focus events'
nodes, the alerts that show. Each trial prints one line; the figures come last. Run by hand (not by CI);
needs Debian's xvfb, openbox, xdotool, imagemagick, at-spi2-core, dbus and python3-pyatspi:

    /usr/bin/python3 scripts/a11y-trials.py [--build build] [--wm] [--trials 10] [--only NAME ...]

The trials (names for --only):
  delete     after a confirmed delete of the current row, the last focus event names the row now current
  hidden     End, then eight pins push the current row out of view: Delete opens no confirmation for it
  toast      switching off and on again: every toast shows as an alert a reader speaks
  avatars    fresh runs (a new picture cache each): every row's avatar drawn 1 s after the first opening
  slowswitch the sandbox answering after 3.5 s: the switch never says on or off unlike the sandbox's state
  refresh    a delete whose refreshes fail for 5 s (HTTP 500): no "删除失败" toast
"""

import argparse
import importlib.util
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PLUGIN_TITLE = "留言编辑"
CONFIRM_TITLE = "提示"
DELETE_FAILED = "删除失败，请稍后重试"
SWITCH_NAME = "付费留言开关"
LIST_NAME = "付费留言列表"

sys.dont_write_bytecode = True  # the shared helpers are loaded from the other script, leaving no cache here
_tree = importlib.util.spec_from_file_location("screen_reader_tree", os.path.join(HERE, "screen-reader-tree.py"))
tree = importlib.util.module_from_spec(_tree)
_tree.loader.exec_module(tree)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="the build folder")
    parser.add_argument("--wm", action="store_true", help="run openbox as the window manager")
    parser.add_argument("--trials", type=int, default=10, help="trials of each kind (toasts: 3)")
    parser.add_argument("--only", nargs="*", default=None, help="the trials to run")
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds to wait for each step")
    parser.add_argument("--avatar-run", action="store_true", help=argparse.SUPPRESS)
    return parser.parse_args()


class Events:
    """The AT-SPI events of the host's process, as a screen reader's listener gets them."""

    def __init__(self):
        import pyatspi
        from gi.repository import GLib

        self.glib = GLib
        self.heard = []
        pyatspi.Registry.registerEventListener(self._heard, "focus:", "object:state-changed:focused",
                                               "object:state-changed:showing", "window:create")

    def _heard(self, event):
        try:
            name = event.source.name or ""
            role = event.source.getRoleName()
        except Exception:  # a node gone meanwhile
            name, role = "", ""
        self.heard.append((time.monotonic(), event.type, event.detail1, role, name))

    def pump(self, seconds=0.0, until=None):
        """Dispatches events for up to seconds, or until until() is true; returns its last value."""
        deadline = time.monotonic() + seconds
        context = self.glib.MainContext.default()
        while True:
            while context.pending():
                context.iteration(False)
            found = until() if until else None
            if found or time.monotonic() >= deadline:
                return found
            context.iteration(False)
            time.sleep(0.02)

    def since(self, start):
        return [e for e in self.heard if e[0] >= start]


class Host:
    """One development host under Xvfb, on a fresh session bus, picture cache and sandbox port."""

    def __init__(self, args):
        self.args = args
        self.children = []
        self.tmp = tempfile.mkdtemp(prefix="a11y-trials-")
        self.port = free_port()

    def start(self):
        self.display = tree.free_display()
        self.spawn(["Xvfb", ":%d" % self.display, "-screen", "0", "1024x600x24", "-nolisten", "tcp"])
        tree.wait_for("Xvfb", lambda: os.path.exists("/tmp/.X11-unix/X%d" % self.display), self.args.timeout)
        self.env = dict(os.environ, DISPLAY=":%d" % self.display, QT_QPA_PLATFORM="xcb", TMPDIR=self.tmp,
                        XDG_CACHE_HOME=os.path.join(self.tmp, "cache"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        LC_ALL="C.UTF-8")
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        if self.args.wm:
            self.spawn(["openbox"])
            tree.wait_for("openbox", lambda: b"window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout, self.args.timeout)
        host = os.path.join(self.args.build, "platform", "devhost", tree.HOST_NAME)
        self.spawn([host, "--port", str(self.port)])
        time.sleep(1.0)  # the host first, then the bus: Qt connects when the bus appears
        self.spawn([BUS_LAUNCHER, "--launch-immediately"])
        self.app = tree.wait_for("the host on the accessibility bus", tree.host_app, self.args.timeout)
        self.events = Events()

    def spawn(self, command):
        self.children.append(subprocess.Popen(command, env=getattr(self, "env", None), stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))

    def stop(self):
        for child in reversed(self.children):
            child.terminate()
        for child in reversed(self.children):
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # The host's and the plugin's nodes.
    def window(self, title):
        """The host's window of that title while it is on screen (a closed dialog stays in the tree)."""
        import pyatspi

        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and window.name == title and window.getState().contains(pyatspi.STATE_SHOWING):
                return window
        return None

    def node(self, root, role, name=None, prefix=None):
        return tree.find(root, lambda n: alive(lambda: n.getRoleName() == role and (
            name is None or n.name == name) and (prefix is None or n.name.startswith(prefix))))

    def control(self, role, name):
        return self.node(self.window("Live tool development host"), role, name)

    def open_plugin(self):
        # Looked for a while first: a click on the host's button would close a window open already.
        if self.events.pump(2.0, lambda: self.window(PLUGIN_TITLE)) is None:
            # A click, not the Toggle action: the host's button opens the window on a click only.
            tree.click(tree.find(self.window("Live tool development host"), lambda n: n.getRoleName() in (
                "check box", "toggle button", "push button") and n.name == "付费留言"))
        window = self.events.pump(self.args.timeout, lambda: self.window(PLUGIN_TITLE))
        if window is None:
            sys.exit("a11y-trials: the plugin's window did not open")
        return window

    def plugin(self):
        """The plugin's window, waited for: while a confirmation comes and goes it may be told hidden a moment."""
        return self.events.pump(self.args.timeout, lambda: self.window(PLUGIN_TITLE))

    def list_node(self):
        return self.node(self.plugin(), "list", LIST_NAME)

    def rows(self):
        view = self.list_node()
        children = [view.getChildAtIndex(i) for i in range(view.childCount)] if view else []
        return [row for row in children if row is not None and alive(lambda: row.getRoleName()) == "list item"]

    def focused_row(self):
        import pyatspi

        for row in self.rows():
            if alive(lambda: row.getState().contains(pyatspi.STATE_FOCUSED)):
                return row
        return None

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), env=self.env, check=False)
        self.events.pump(0.15)

    def focus_list(self):
        """Clicks the first row's text, as a streamer would, which makes it current and focuses the list."""
        import pyatspi

        if self.focused_row() is None:
            r = self.rows()[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pyatspi.Registry.generateMouseEvent(r.x + 80, r.y + 12, pyatspi.MOUSE_B1C)
        row = self.events.pump(self.args.timeout, self.focused_row)
        self.key("Home")
        return row

    def set_delay(self, ms):
        spin = tree.find(self.window("Live tool development host"), lambda n: n.getRoleName() == "spin button" and
                         n.queryValue().maximumValue == 60000)
        spin.queryValue().currentValue = float(ms)

    def set_failing(self, on):
        box = self.control("check box", "Answer HTTP 500")
        import pyatspi

        if box.getState().contains(pyatspi.STATE_CHECKED) != on:
            tree.press(box)
        self.events.pump(2.0, lambda: box.getState().contains(pyatspi.STATE_CHECKED) == on)

    def reset_room(self):
        tree.press(self.control("push button", "Reset room"))

    def server_switch(self):
        label = tree.find(self.window("Live tool development host"),
                          lambda n: n.getRoleName() == "label" and n.name.startswith("switched "))
        return label.name == "switched on"

    def pin(self, name, msg, coins, user_id=4000):
        body = json.dumps({"user_id": user_id, "user_name": name, "msg": msg, "coins": coins}).encode()
        request = urllib.request.Request("http://127.0.0.1:%d/sandbox/pin" % self.port, data=body, method="POST",
                                         headers={"Content-Type": "application/json", "X-Sandbox-Client": "a11y"})
        urllib.request.urlopen(request, timeout=5).read()

    def alerts_since(self, start, text=None):
        return [e for e in self.events.since(start) if e[1].startswith("object:state-changed:showing") and
                e[2] == 1 and e[3] in ("alert", "notification") and (text is None or e[4] == text)]


def alive(read):
    """What read() gives, or None for a node that went meanwhile: a row's node goes with its record."""
    try:
        return read()
    except Exception:
        return None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def confirm_delete(host):
    """Presses the confirmation's OK once it shows; False when none came."""
    confirm = host.events.pump(3.0, lambda: host.window(CONFIRM_TITLE))
    if confirm is None:
        return False
    tree.press(host.node(confirm, "push button", "确认删除"))
    return True


def trial_delete(host, n):
    host.open_plugin()
    host.events.pump(host.args.timeout, lambda: len(host.rows()) >= 4)
    host.focus_list()
    for _ in range(n % 3):
        host.key("Down")
    before = host.focused_row()
    gone, count = before.name, len(host.rows())
    start = time.monotonic()
    host.key("Delete")
    if not confirm_delete(host):
        return False, "no confirmation"
    host.events.pump(host.args.timeout, lambda: len(host.rows()) < count)
    host.events.pump(1.0)
    focused = [e for e in host.events.since(start) if e[1] == "focus:" or
               (e[1] == "object:state-changed:focused" and e[2] == 1)]
    current = host.focused_row()
    heard = focused[-1][4] if focused else ""
    ok = current is not None and heard == current.name and heard != gone
    host.reset_room()
    host.events.pump(host.args.timeout, lambda: len(host.rows()) == count)
    return ok, "heard %r, current %r" % (heard[:40], current.name[:40] if current else None)


def trial_hidden(host, n):
    host.open_plugin()
    host.focus_list()
    host.key("End")
    count = len(host.rows())
    for i in range(8):
        host.pin("新观众%d" % i, "第%d条新留言 " % i * 6, 10 + i, 5000 + n * 10 + i)
    host.events.pump(host.args.timeout, lambda: len(host.rows()) >= count + 8)
    host.events.pump(0.5)
    row, view = host.focused_row(), host.list_node()
    import pyatspi

    r = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    v = view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    whole = r.y >= v.y and r.y + r.height <= v.y + v.height
    where = "row %d+%d in list %d+%d of %d rows" % (r.y, r.height, v.y, v.height, len(host.rows()))
    host.key("Delete")
    opened = host.events.pump(1.0, lambda: host.window(CONFIRM_TITLE)) is not None
    if opened:
        host.key("Escape")
    host.reset_room()
    host.events.pump(host.args.timeout, lambda: len(host.rows()) == count)
    ok = whole or not opened
    return ok, "row %s, confirmation %s (%s)" % ("in sight" if whole else "out of sight",
                                                 "opened" if opened else "not opened", where)


def trial_toast(host, n):
    host.open_plugin()
    switch = host.node(host.plugin(), "toggle button", SWITCH_NAME) or tree.find(
        host.plugin(), lambda x: x.name == SWITCH_NAME)
    start = time.monotonic()
    tree.click(switch)
    spoken = host.events.pump(5.0, lambda: host.alerts_since(start))
    # Until the toast has gone, so that the next one is a toast of its own.
    host.events.pump(10.0, lambda: [e for e in host.events.since(start) if e[1].startswith(
        "object:state-changed:showing") and e[2] == 0 and e[3] == "alert"])
    return bool(spoken), "alert %r" % (spoken[0][4] if spoken else None)


def trial_slowswitch(host, n):
    host.open_plugin()
    host.set_delay(3500)
    switch = tree.find(host.plugin(), lambda x: x.name == SWITCH_NAME)
    tree.click(switch)
    wrong, start = [], time.monotonic()
    while time.monotonic() - start < 9.0:
        host.events.pump(0.25)
        said = switch.description
        if said in ("已开启", "已关闭") and (said == "已开启") != host.server_switch() and \
                time.monotonic() - start > 3.2:
            wrong.append(round(time.monotonic() - start, 1))
    host.set_delay(0)
    settled = host.events.pump(40.0, lambda: switch.description == ("已开启" if host.server_switch() else "已关闭"))
    host.reset_room()
    host.events.pump(3.0)
    return not wrong and bool(settled), "wrong at %s s; settled %s" % (wrong[:3], bool(settled))


def trial_refresh(host, n):
    host.open_plugin()
    host.events.pump(host.args.timeout, lambda: len(host.rows()) >= 2)
    count = len(host.rows())
    delete = host.node(host.rows()[n % count], "push button", None, "删除")
    host.set_failing(True)
    start = time.monotonic()
    tree.press(delete)
    if not confirm_delete(host):
        host.set_failing(False)
        return False, "no confirmation"
    host.events.pump(5.0, lambda: False)
    host.set_failing(False)
    done = host.events.pump(30.0, lambda: len(host.rows()) < count)
    false_alarms = host.alerts_since(start, DELETE_FAILED)
    host.reset_room()
    host.events.pump(host.args.timeout, lambda: len(host.rows()) == count)
    return not false_alarms and bool(done), "%d false toasts, row went: %s" % (len(false_alarms), bool(done))


def avatar_missing(host):
    """Rows whose avatar spot is drawn in grey only (no disc colour), from a picture of the screen."""
    import pyatspi

    shot = os.path.join(host.tmp, "screen.png")
    subprocess.run(["import", "-window", "root", shot], env=host.env, check=True)
    missing = in_view = 0
    v = host.list_node().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for row in host.rows():
        r = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # Only the rows in view: their avatar's spot is on the screen.
        if r.height <= 0 or r.y < v.y or r.y + 50 > v.y + v.height:
            continue
        # The avatar's disc: left in the row, about 32 px round, near the top.
        crop = "%dx%d+%d+%d" % (28, 28, r.x + 18, r.y + 14)
        out = subprocess.run(["convert", shot, "-crop", crop, "-colorspace", "HSL", "-channel", "G",
                              "-separate", "-format", "%[fx:maxima]", "info:"], capture_output=True, text=True)
        in_view += 1
        if float(out.stdout or 0) < 0.3:
            missing += 1
    return missing, in_view


def avatar_run(args):
    """One fresh run: prints how many rows lack their picture 1 s after the first opening."""
    host = Host(args)
    try:
        host.start()
        host.open_plugin()
        host.events.pump(args.timeout, lambda: len(host.rows()) >= 1)
        host.events.pump(1.0)
        missing, in_view = avatar_missing(host)
        print("AVATARS %d %d" % (missing, in_view), flush=True)
    finally:
        host.stop()
    return 0


def trial_avatars(args, n):
    # A process of its own each: a new host, bus and picture cache, and an AT-SPI connection to that bus.
    env = {k: v for k, v in os.environ.items() if k != "A11Y_TRIALS_SESSION"}
    command = [sys.executable, os.path.abspath(__file__), "--avatar-run", "--build", args.build]
    out = subprocess.run(command + (["--wm"] if args.wm else []), env=env, capture_output=True, text=True,
                         timeout=120).stdout
    line = [l for l in out.splitlines() if l.startswith("AVATARS ")]
    if not line:
        return False, "could not run: %r" % out[-200:]
    missing, rows = (int(x) for x in line[0].split()[1:])
    return missing == 0, "%d of the %d rows in view without their picture" % (missing, rows)


TRIALS = [("delete", trial_delete), ("hidden", trial_hidden), ("toast", trial_toast),
          ("slowswitch", trial_slowswitch), ("refresh", trial_refresh)]


def run(args):
    results = {}
    wanted = args.only or [name for name, _ in TRIALS] + ["avatars"]
    host = Host(args)
    try:
        host.start()
        for name, trial in TRIALS:
            if name not in wanted:
                continue
            runs = 3 if name == "toast" else args.trials
            for n in range(runs):
                try:
                    ok, note = trial(host, n)
                except Exception as error:  # a trial that could not run counts as failed, with its reason
                    ok, note = False, "could not run: %r" % error
                print("%-10s %2d %s  %s" % (name, n + 1, "ok  " if ok else "FAIL", note), flush=True)
                results.setdefault(name, []).append(ok)
    finally:
        host.stop()
    if "avatars" in wanted:
        for n in range(args.trials):
            try:
                ok, note = trial_avatars(args, n)
            except Exception as error:
                ok, note = False, "could not run: %r" % error
            print("%-10s %2d %s  %s" % ("avatars", n + 1, "ok  " if ok else "FAIL", note), flush=True)
            results.setdefault("avatars", []).append(ok)
    print("\nwith%s a window manager:" % ("" if args.wm else "out"))
    for name, oks in results.items():
        print("  %-10s %d of %d as they should be" % (name, sum(oks), len(oks)))
    return 0 if all(all(oks) for oks in results.values()) else 1


def main():
    args = parse_args()
    for tool in ("Xvfb", "xdotool", "import", "convert") + (("openbox", "xprop") if args.wm else ()):
        if not shutil.which(tool):
            sys.exit("a11y-trials: %s is missing (scripts/setup-deps.sh lists the packages)" % tool)
    if not os.access(BUS_LAUNCHER, os.X_OK):
        sys.exit("a11y-trials: %s is missing (apt-get install at-spi2-core)" % BUS_LAUNCHER)
    if not os.environ.get("A11Y_TRIALS_SESSION"):
        env = dict(os.environ, A11Y_TRIALS_SESSION="1")
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] +
                   sys.argv[1:], env)
    sys.exit(avatar_run(args) if args.avatar_run else run(args))


if __name__ == "__main__":
    main()
