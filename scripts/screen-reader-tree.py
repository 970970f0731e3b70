#!/usr/bin/python3
"""Lists what a screen reader hears of the paid-message window.

Starts the development host under Xvfb with Qt's accessibility on, starts the accessibility bus after it (the
other order mostly fails to connect), opens the plugin's window through the host's button as a screen reader
user would, and prints the live AT-SPI tree of the host's windows: role, name, description, states that
matter, and actions. With --delete-first the first row's delete button is pressed through its action and the
confirmation is listed too. Run by hand (not by CI); needs Debian's xvfb, at-spi2-core and python3-pyatspi:

    /usr/bin/python3 scripts/screen-reader-tree.py [--build build] [--lang en_US.UTF-8] [--delete-first]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

HOST_NAME = "livetool-devhost"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
MAX_CHILDREN = 40  # a long list is cut in the listing, not in the window


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", default=os.path.join(here, "..", "build"), help="the build folder")
    parser.add_argument("--lang", default=None, help="the host's language, e.g. en_US.UTF-8")
    parser.add_argument("--delete-first", action="store_true",
                        help="press the first row's delete button and list the confirmation")
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds to wait for each step")
    return parser.parse_args()


def wait_for(what, condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    sys.exit("screen-reader-tree: timed out waiting for " + what)


def free_display():
    for number in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return number
    sys.exit("screen-reader-tree: no free X display number")


def describe(node, depth, out):
    import pyatspi  # imported once the bus runs

    try:
        role = node.getRoleName()
        name = node.name or ""
        description = node.description or ""
        states = node.getState()
    except Exception as error:  # a node that went away while being read
        out.append("  " * depth + "(gone: %s)" % error)
        return
    marks = [label for state, label in ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_CHECKED, "checked"),
                                        (pyatspi.STATE_SELECTED, "selected"), (pyatspi.STATE_SHOWING, None))
             if label and states.contains(state)]
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    line = "  " * depth + role
    if name:
        line += ' "%s"' % name
    if description:
        line += " - " + description
    if marks:
        line += " [" + ", ".join(marks) + "]"
    if actions:
        line += " {" + ", ".join(actions) + "}"
    out.append(line)
    count = node.childCount
    for i in range(min(count, MAX_CHILDREN)):
        child = node.getChildAtIndex(i)
        if child is not None:
            describe(child, depth + 1, out)
    if count > MAX_CHILDREN:
        out.append("  " * (depth + 1) + "... %d more" % (count - MAX_CHILDREN))


def find(node, predicate):
    if predicate(node):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find(child, predicate)
            if found is not None:
                return found
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "activate", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def click(node):
    import pyatspi

    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2, extents.y + extents.height // 2,
                                        pyatspi.MOUSE_B1C)


def host_app():
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == HOST_NAME:
            return app
    return None


def window_named(app, title):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == title:
            return window
    return None


def run(args):
    host = os.path.join(args.build, "platform", "devhost", HOST_NAME)
    if not os.access(host, os.X_OK):
        sys.exit("screen-reader-tree: %s is not built (make build)" % host)
    for tool in ("Xvfb",):
        if not shutil.which(tool):
            sys.exit("screen-reader-tree: %s is missing (apt-get install xvfb)" % tool)
    if not os.access(BUS_LAUNCHER, os.X_OK):
        sys.exit("screen-reader-tree: %s is missing (apt-get install at-spi2-core)" % BUS_LAUNCHER)

    children = []
    try:
        display = free_display()
        children.append(subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1280x800x24", "-nolisten",
                                          "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("Xvfb", lambda: os.path.exists("/tmp/.X11-unix/X%d" % display), args.timeout)

        env = dict(os.environ, DISPLAY=":%d" % display, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if args.lang:
            env.pop("LC_ALL", None)
            env["LANG"] = args.lang
        # The host first, then the bus: Qt connects when the bus appears.
        children.append(subprocess.Popen([host], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.0)
        children.append(subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.environ["DISPLAY"] = env["DISPLAY"]

        app = wait_for("the host on the accessibility bus", host_app, args.timeout)
        opener = wait_for("the host's plugin button", lambda: find(
            # The host's checkable button named after the plugin ("付费留言", or its English name).
            app, lambda n: n.getRoleName() in ("check box", "toggle button", "push button") and
            n.name not in ("", "Running", "Answer HTTP 500", "Pin", "Reset room")),
            args.timeout)
        before = app.childCount
        # A click, not the Toggle action: the host's button opens the window on a click only.
        click(opener)
        wait_for("the plugin's window", lambda: app.childCount > before or None, args.timeout)
        time.sleep(1.5)  # the list's answer and the rows

        out = []
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name != "Live tool development host":
                describe(window, 0, out)
        if args.delete_first:
            # The row's delete button is named after the payer: "删除…的付费留言", or "Delete …" in English.
            delete = find(app, lambda n: n.getRoleName() == "push button" and
                          (n.name.startswith("删除") or n.name.startswith("Delete")))
            if delete is None:
                out.append("(no delete button in the tree)")
            else:
                count = app.childCount
                press(delete)
                wait_for("the confirmation", lambda: app.childCount > count or None, args.timeout)
                time.sleep(0.5)
                out.append("")
                describe(app.getChildAtIndex(app.childCount - 1), 0, out)
        print("\n".join(out))
    finally:
        for child in reversed(children):
            child.terminate()
        for child in reversed(children):
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()


def main():
    args = parse_args()
    # The accessibility bus lives on a session bus of its own, gone with this run.
    if not os.environ.get("SCREEN_READER_TREE_SESSION"):
        if not shutil.which("dbus-run-session"):
            sys.exit("screen-reader-tree: dbus-run-session is missing (apt-get install dbus)")
        env = dict(os.environ, SCREEN_READER_TREE_SESSION="1")
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] +
                   sys.argv[1:], env)
    run(args)


if __name__ == "__main__":
    main()
