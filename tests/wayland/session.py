"""A private Wayland desktop for the Wayland tests and benchmarks: a headless sway (with XWayland)
and a session bus, both in a scratch folder, and the app's homes inside it.

sway refuses to run as root; when the tests run as root, sway runs as the unprivileged user
`nobody` (through setpriv) in a runtime folder of its own, and the clients, root, reach its socket
by its absolute path in WAYLAND_DISPLAY.

- `Sway`: the compositor, its IPC (`tree`, `views`, `exec`) and its XWayland display.
- `WaylandDesktop`: sway plus a session bus; `env()` puts a process into it.
- `wl_copy`, `wl_paste`, `Offer`: the clipboard from outside the app.
"""

import contextlib
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # tests/
from kit import NotArrived, end, start_session_bus, start_xvfb, wait_for  # noqa: E402

SWAY_CONFIG = """\
xwayland enable
output HEADLESS-1 resolution 1280x800
default_border none
focus_on_window_activation focus
"""


def _as_sway_user():
    """The argv prefix and the uid/gid that sway runs with."""
    if os.geteuid() != 0:
        return [], os.getuid(), os.getgid()
    user = pwd.getpwnam("nobody")
    return (["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--clear-groups"],
            user.pw_uid, user.pw_gid)


class Sway:
    """A headless sway with XWayland, in `folder` (its runtime folder and HOME)."""

    def __init__(self, folder, config_extra=""):
        self.folder = folder
        prefix, uid, gid = _as_sway_user()
        self.uid = uid
        os.makedirs(folder, mode=0o700, exist_ok=True)
        config = os.path.join(folder, "config")
        with open(config, "w") as out:
            out.write(SWAY_CONFIG + config_extra)
        os.chown(folder, uid, gid)
        os.chmod(config, 0o644)
        # A PATH of its own: the tests' may name folders that sway's user cannot enter.
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": folder,
               "XDG_RUNTIME_DIR": folder, "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_HEADLESS_OUTPUTS": "1"}
        self.log = open(os.path.join(os.path.dirname(folder), "sway.log"), "w")
        self.proc = subprocess.Popen(prefix + ["sway", "-c", config], env=env, cwd=folder,
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        try:
            self.socket = wait_for(lambda: self._find("wayland-"), 60,
                                   self._why("the sway socket to appear"), step=0.1)
            self.ipc = wait_for(lambda: self._find("sway-ipc."), 60,
                                self._why("the sway IPC socket to appear"), step=0.1)
            self.display = self._xwayland_display()
            # A headless sway has no keyboard; a virtual one that stays for the whole run gives
            # the seat one, so windows get the keyboard focus as on a real desktop.
            self.keyboard = subprocess.Popen(
                ["wtype", "-s", "86400000", ""], env=dict(env, WAYLAND_DISPLAY=self.socket),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except BaseException:
            self.close()
            raise

    def _why(self, what):
        def text():
            self.log.flush()
            with open(self.log.name, errors="replace") as source:
                return "%s (sway %s; its log ends:\n%s)" % (
                    what, "running" if self.proc.poll() is None else "ended",
                    source.read()[-2000:])
        return text

    def _find(self, prefix):
        for name in sorted(os.listdir(self.folder)):
            if name.startswith(prefix) and not name.endswith(".lock"):
                return os.path.join(self.folder, name)
        return None

    def msg(self, *args):
        result = subprocess.run(["swaymsg", "-s", self.ipc, *args], capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError("swaymsg %s failed: %s%s" % (args, result.stdout, result.stderr))
        return result.stdout

    def tree(self):
        return json.loads(self.msg("-t", "get_tree", "-r"))

    def views(self):
        """Every mapped window: {"pid", "app_id", "name", "focused", "shell", "rect", "border",
        "type"} (type "con" when tiled, "floating_con" when floating)."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append({key: node.get(key) for key in
                              ("pid", "app_id", "name", "focused", "shell", "rect", "border",
                               "type")})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def exec(self, command):
        self.msg("exec", command)

    def _xwayland_display(self):
        """The DISPLAY sway gives its children, where XWayland answers, and the XAUTHORITY file
        that lets a client in (empty when there is none)."""
        path = os.path.join(self.folder, "display")
        self.exec("echo \"$DISPLAY $XAUTHORITY\" > %s.new && mv %s.new %s" % (path, path, path))
        wait_for(lambda: os.path.exists(path), 30,
                 self._why("sway to tell its XWayland display"), step=0.1)
        words = open(path).read().split()
        self.xauthority = words[1] if len(words) > 1 else ""
        # XWayland lets in only its own user (sway's); the tests' user is let in by name.
        if os.geteuid() != self.uid:
            allowed = os.path.join(self.folder, "xhost")
            self.exec("xhost +si:localuser:%s > %s.new 2>&1 || true && mv %s.new %s" % (
                pwd.getpwuid(os.geteuid()).pw_name, allowed, allowed, allowed))
            wait_for(lambda: os.path.exists(allowed), 30,
                     self._why("xhost to let the tests' user into XWayland"), step=0.1)
        return words[0]

    def close(self):
        if getattr(self, "keyboard", None):
            end(self.keyboard)
        if self.proc.poll() is None:
            # XWayland and whatever sway started end with its process group.
            try:
                os.killpg(self.proc.pid, 15)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.proc.wait()
        self.log.close()


class Weston:
    """A weston with XWayland in `folder`: a compositor without data-control, where the
    clipboard is reached through XWayland, as on GNOME. It runs in a window of a private Xvfb,
    whose keyboard and pointer give it a seat (its headless back end has none)."""

    def __init__(self, folder):
        self.folder = folder
        self.proc = None
        self.xvfb, host = start_xvfb("1280x800x24", what="Xvfb for weston")
        try:
            self._start(host)
        except BaseException:
            self.close()
            raise

    def _start(self, host):
        folder = self.folder
        prefix, uid, gid = _as_sway_user()
        os.makedirs(folder, mode=0o700, exist_ok=True)
        os.chown(folder, uid, gid)
        self.prefix = prefix
        self.env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": folder,
                    "XDG_RUNTIME_DIR": folder, "DISPLAY": host}
        self.log_path = os.path.join(os.path.dirname(folder), "weston.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(
            prefix + ["weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                      "--socket=wayland-0", "--shell=kiosk-shell.so", "--idle-time=0"],
            env=self.env, cwd=folder, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.socket = os.path.join(folder, "wayland-0")
        self.display = wait_for(self._x_display, 60, self._why("weston's XWayland display"),
                                step=0.1)
        if os.geteuid() != uid:
            subprocess.run(prefix + ["env", "DISPLAY=" + self.display, "xhost",
                                     "+si:localuser:" + pwd.getpwuid(os.geteuid()).pw_name],
                           env=self.env, check=True, capture_output=True, timeout=60)

    def _x_display(self):
        self.log.flush()
        if not os.path.exists(self.socket):
            return None
        with open(self.log_path, errors="replace") as source:
            for line in source:
                if "xserver listening on display" in line:
                    return line.rsplit(" ", 1)[1].strip()
        return None

    def _why(self, what):
        def text():
            with open(self.log_path, errors="replace") as source:
                return "%s (weston's log ends:\n%s)" % (what, source.read()[-2000:])
        return text

    def close(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 15)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.proc.wait()
        if self.proc:
            self.log.close()
        end(self.xvfb)


class WaylandDesktop:
    """A headless sway and a session bus in a scratch folder."""

    def __init__(self, config_extra=""):
        self.scratch = tempfile.mkdtemp(prefix="kitbench-wayland-")
        os.chmod(self.scratch, 0o755)  # sway's user must reach its own folder inside
        self.procs = []
        self.sway = None
        try:
            self.sway = Sway(os.path.join(self.scratch, "sway"), config_extra)
            bus, self.bus = start_session_bus(self.scratch)
            self.procs.append(bus)
        except BaseException:
            self.close()
            raise

    def env(self, home):
        """The variables that put a process into this desktop, on GTK's Wayland back end."""
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                "XDG_CONFIG_HOME": os.path.join(home, "config"),
                "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_RUNTIME_DIR": runtime,
                "WAYLAND_DISPLAY": self.sway.socket, "DISPLAY": self.sway.display,
                "SWAYSOCK": self.sway.ipc, "DBUS_SESSION_BUS_ADDRESS": self.bus,
                "XAUTHORITY": self.sway.xauthority,
                "GDK_BACKEND": "wayland", "NO_AT_BRIDGE": "1", "GTK_A11Y": "none",
                "XDG_SESSION_TYPE": "wayland", "LANG": os.environ.get("LANG", "C.UTF-8"),
                "PYTHONDONTWRITEBYTECODE": "1"}

    def close(self):
        for proc in reversed(self.procs):
            end(proc)
        if self.sway:
            self.sway.close()
        shutil.rmtree(self.scratch, ignore_errors=True)


@contextlib.contextmanager
def wayland_desktop(config_extra=""):
    desktop = WaylandDesktop(config_extra)
    try:
        yield desktop
    finally:
        desktop.close()


# --- the clipboard from outside -----------------------------------------------------------------

def wl_copy(env, data, mime=None):
    """Copies `data` (bytes) with wl-copy, which serves it in the background until replaced."""
    argv = ["wl-copy"] + (["--type", mime] if mime else [])
    subprocess.run(argv, input=data, env=env, check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wl_paste(env):
    result = subprocess.run(["wl-paste", "--no-newline"], env=env, capture_output=True,
                            timeout=30)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


def wait_until_gone(proc, timeout, what):
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        raise NotArrived("gave up after %g s waiting for %s" % (timeout, what)) from None


class Offer:
    """The selection offered by kitbench_wl_offer (the way a password manager copies): the text
    in the usual text types, with the secret mark when `secret`."""

    def __init__(self, tool, env, text, secret=False):
        argv = [tool] + (["--secret"] if secret else []) + [text]
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self._lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: "ready" in self._copy() or self.proc.poll() is not None, 30,
                 "kitbench_wl_offer to set the selection")
        if "ready" not in self._copy():
            raise AssertionError("kitbench_wl_offer: %s" % self.proc.stderr.read())

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def _copy(self):
        with self._lock:
            return list(self._lines)

    def offered_ms(self):
        """The wall-clock time at which the tool set the selection, in milliseconds."""
        return next(int(line.split()[1]) for line in self._copy() if line.startswith("offered "))

    def sent(self):
        """The types whose content the tool has sent so far, in order."""
        return [line.split(" ", 1)[1] for line in self._copy() if line.startswith("sent ")]

    def close(self):
        end(self.proc)

    def served(self):
        """Everything the tool sent, once it has ended (its selection replaced or closed)."""
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            end(self.proc)
        time.sleep(0.1)  # the reader takes the last lines
        return self.sent()


def pause(seconds):
    time.sleep(seconds)
