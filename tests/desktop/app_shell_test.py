#!/usr/bin/env python3
"""Desktop tests of the application shell around the page: one running copy per session, where
the page may navigate and what reaches the bridge, the web view's context menu, and a quiet
stderr: the real executable and the desktop harness in a private desktop, each test with a fresh
home.

usage: app_shell_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import x11  # noqa: E402
from harness import Desk, expect, stays, wait_for, wait_for_window  # noqa: E402
from suite import run_suite  # noqa: E402

PICKER = "选择文件夹"


def criticals(app):
    """The lines of GLib's CRITICAL messages the process has written to its stderr."""
    return [line for line in app.stderr().splitlines() if "CRITICAL" in line]


# ---- a quiet stderr --------------------------------------------------------------------------

def start_trayer(desk):
    desk.home.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                     "--height", "32", "--expand", "false", "--SetDockType", "false"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: desk.x.selection_owner("_NET_SYSTEM_TRAY_S0"), 30,
             "the tray to take the system tray selection")


def tray_icons(desk):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "main-tray"],
                          env=desk.home.env, capture_output=True, text=True).stdout.split()


def open_picker(desk):
    desk.app.js("window.__picked = window.__KITBENCH__.invoke('dialog.pickFolder')"
                ".then(v => ({v}), e => ({e})); return true")
    return wait_for_window(PICKER, desk.app.pid)


def press_until(desk, key, done, what):
    """Presses `key` until `done()`: a window that has only just appeared may not take it yet."""
    def press_and_check():
        desk.home.run(["xdotool", "key", key])
        return harness.wait_or_false(done, 1.0)

    wait_for(press_and_check, 30, what)


def picked(desk):
    return desk.app.js("return await window.__picked")


def test_no_critical_lines_at_start_with_a_tray_nor_after_the_folder_picker():
    # The tray made GDK warn at most starts, not at all of them: a few starts catch it.
    for start in range(3):
        with Desk(before_start=start_trayer) as desk:
            wait_for(lambda: tray_icons(desk), 60, "the icon to be embedded in the tray")
            # No event tells when the tray's embedding has been handled; the warning came then.
            stays(lambda: not criticals(desk.app), 1.5,
                  lambda: "start %d: no CRITICAL line on stderr: %r" % (start, criticals(desk.app)))
            if start:
                continue
            folder = os.path.join(desk.home.root, "chosen")
            os.makedirs(folder)
            picker = open_picker(desk)
            desk.app.request("choose-folder", path=folder)
            wait_for(lambda: picker not in x11.find_windows(PICKER, desk.app.pid), 30,
                     "the picker to close after Open")
            expect(picked(desk) == {"v": folder}, lambda: "the chosen folder: %r" % picked(desk))
            picker = open_picker(desk)
            # The picker takes the focus when it opens; Escape cancels it.
            press_until(desk, "Escape", lambda: picker not in x11.find_windows(PICKER, desk.app.pid),
                        "Escape to close the picker")
            expect(picked(desk) == {"v": None}, lambda: "cancelled: %r" % picked(desk))
            expect(desk.app.js("return 6 * 7") == 42, "the page answers after the picker")
            stays(lambda: not criticals(desk.app), 1.5,
                  lambda: "no CRITICAL line after the picker: %r" % criticals(desk.app))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    harness.use_build(sys.argv[1])
    with harness.private_desktop():
        return run_suite(globals(), "app shell desktop", [part for part in sys.argv[2:] if part])


if __name__ == "__main__":
    sys.exit(main())
