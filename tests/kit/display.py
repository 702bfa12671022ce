"""Private displays and session buses.

- `start_xvfb`: an Xvfb on a display number it picks itself (-displayfd), so runs side by side
  never race for one; returns once the server accepts clients.
- `start_session_bus`: a dbus-daemon of its own, listening in a folder of the caller's.
- `Desktop`: both in a scratch folder that also holds the run's HOME; `private_desktop` puts the
  current process into one, and `session` runs a command inside one.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile

from . import x11
from .processes import end, end_cleanly_on_signals, end_group, read_line
from .waiting import wait_for

DESKTOP_VARIABLE = "KITBENCH_DESKTOP_DIR"  # set inside a private desktop: its scratch folder


def can_open(display):
    """Whether an X client can connect to `display` now."""
    try:
        x11.X(display).close()
        return True
    except RuntimeError:
        return False


def start_xvfb(screen="1920x1080x24", extra=(), what="the X server"):
    """Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH) on a free display number of
    its choosing. Returns (the process, ":N") once the server accepts clients; the caller ends the
    process."""
    proc = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten",
                             "tcp", *extra], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    try:
        # Xvfb writes the number once it listens.
        display = ":" + read_line(proc.stdout, 60, "%s to start" % what)
        wait_for(lambda: can_open(display), 60, "%s %s to accept clients" % (what, display))
    except BaseException:
        end(proc)
        raise
    return proc, display


def start_session_bus(folder):
    """Starts a session bus listening on `folder`/bus. Returns (the process, its address)."""
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=" + os.path.join(folder, "bus"),
                             "--print-address=1"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        return proc, read_line(proc.stdout, 60, "the session bus to start")
    except BaseException:
        end(proc)
        raise


class Desktop:
    """Xvfb and a session bus in a scratch folder that also holds the run's HOME."""

    def __init__(self, screen="1920x1080x24"):
        self.scratch = tempfile.mkdtemp(prefix="kitbench-desktop-")
        self.procs = []
        try:
            xvfb, self.display = start_xvfb(screen, ["-noreset"])
            self.procs.append(xvfb)
            bus, self.bus = start_session_bus(self.scratch)
            self.procs.append(bus)
        except BaseException:
            self.close()
            raise

    def env(self):
        """The variables that put a process into this desktop, with a HOME of the run's own."""
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "run")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        return {DESKTOP_VARIABLE: self.scratch, "DISPLAY": self.display,
                "DBUS_SESSION_BUS_ADDRESS": self.bus, "HOME": home,
                "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_RUNTIME_DIR": runtime,
                "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "GTK_A11Y": "none",
                "PYTHONDONTWRITEBYTECODE": "1"}

    def close(self):
        for proc in reversed(self.procs):
            end(proc)
        shutil.rmtree(self.scratch, ignore_errors=True)


@contextlib.contextmanager
def private_desktop():
    """Puts this process into a private desktop for the `with` block, unless it already runs in
    one (started by `session`). Lets a suite or a benchmark run on its own."""
    if os.environ.get(DESKTOP_VARIABLE):
        yield
        return
    desktop = Desktop()
    try:
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.update(desktop.env())
        yield
    finally:
        desktop.close()


def session(command):
    """Runs `command` in a private desktop and returns its exit status."""
    end_cleanly_on_signals()
    with private_desktop():
        # In a process group of its own, so that everything it started can be ended with it.
        child = subprocess.Popen(command, start_new_session=True)
        try:
            return child.wait()
        finally:
            end_group(child)
