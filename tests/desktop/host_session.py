"""A private X session for desktop tests: Xvfb, a D-Bus session bus, a temporary home, and the
desktop harness (the real application plus a JSON control channel on stdin/stdout)."""

import ctypes
import ctypes.util
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time


class Session:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="kitbench-desktop-")
        self.procs = []
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(
            HOME=self.tmp,
            XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
            XDG_RUNTIME_DIR=self.tmp,
            GDK_BACKEND="x11",
            NO_AT_BRIDGE="1",
            LANG="C.UTF-8",
        )
        self._start_x()
        self._start_bus()

    def _start_x(self):
        for _ in range(3):
            read_fd, write_fd = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_fd)
            with os.fdopen(read_fd) as pipe:
                number = pipe.readline().strip()
            self.procs.append(xvfb)
            if number and self._reachable(":" + number):
                self.env["DISPLAY"] = ":" + number
                return
        raise RuntimeError("Xvfb did not start")

    @staticmethod
    def _reachable(display, timeout=5.0):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            connection = x11.XOpenDisplay(display.encode())
            if connection:
                x11.XCloseDisplay(connection)
                return True
            time.sleep(0.05)
        return False

    def _start_bus(self):
        out = subprocess.check_output(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            env=self.env, text=True).split("\n")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0].strip()
        self.bus_pid = int(out[1].strip())

    def spawn(self, argv, **kwargs):
        proc = subprocess.Popen(argv, env=self.env, **kwargs)
        self.procs.append(proc)
        return proc

    def run(self, argv, **kwargs):
        return subprocess.run(argv, env=self.env, check=True, capture_output=True, **kwargs)

    def config_dir(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "com.kitbench.app")

    def write_settings(self, settings):
        os.makedirs(self.config_dir(), exist_ok=True)
        with open(os.path.join(self.config_dir(), "settings.json"), "w", encoding="utf-8") as f:
            json.dump(settings, f, ensure_ascii=False, indent=2)

    def read_settings(self):
        with open(os.path.join(self.config_dir(), "settings.json"), encoding="utf-8") as f:
            return json.load(f)

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        shutil.rmtree(self.tmp, ignore_errors=True)


class App:
    """The harness, driven through its control channel."""

    def __init__(self, session, harness):
        self.session = session
        self.proc = session.spawn([harness], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, encoding="utf-8")
        self.lines = queue.Queue()
        self.answers = {}
        self.stderr = []
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()
        self.wait_event("load-finished", 30)

    def _read(self):
        for line in self.proc.stdout:
            try:
                self.lines.put(json.loads(line))
            except ValueError:
                pass
        self.lines.put(None)

    def _read_err(self):
        for line in self.proc.stderr:
            self.stderr.append(line)

    def _next(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("no answer from the harness")
        line = self.lines.get(timeout=left)
        if line is None:
            raise RuntimeError("the harness ended: " + "".join(self.stderr[-20:]))
        return line

    def wait_event(self, name, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            line = self._next(deadline)
            if line.get("event") == name:
                return line
            if "id" in line:
                self.answers[line["id"]] = line

    def request(self, cmd, timeout=20, **fields):
        self.next_id += 1
        ident = self.next_id
        self.proc.stdin.write(json.dumps(dict(id=ident, cmd=cmd, **fields)) + "\n")
        self.proc.stdin.flush()
        deadline = time.monotonic() + timeout
        while ident not in self.answers:
            line = self._next(deadline)
            if "id" in line:
                self.answers[line["id"]] = line
        answer = self.answers.pop(ident)
        if not answer["ok"]:
            raise RuntimeError("harness: %s" % answer["error"])
        return answer.get("value")

    def eval(self, script, timeout=20):
        return self.request("eval", timeout=timeout, script=script)

    def invoke(self, op, args=None):
        """Calls the back end as the page does: {"ok": value} or {"error": message}."""
        return self.eval(
            "try { return {ok: await window.__KITBENCH__.invoke(op, args)}; }"
            " catch (e) { return {error: String(e && e.message || e)}; }"
            .replace("op, args", json.dumps(op) + ", " + json.dumps(args or {})))

    def wait_exit(self, timeout=10):
        return self.proc.wait(timeout)


class X:
    """Window state straight from the X server (ctypes on libX11)."""

    class XWindowAttributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                    ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.POINTER(self.XWindowAttributes)]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XStringToKeysym.restype = ctypes.c_ulong
        self.lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.lib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def viewable(self, window):
        attributes = self.XWindowAttributes()
        if not self.lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == 2  # IsViewable

    def grab(self, modifiers, key):
        """Holds a combination the way another program would (Shift=1, Control=4, Mod1=8)."""
        keycode = self.lib.XKeysymToKeycode(self.display, self.lib.XStringToKeysym(key.encode()))
        root = self.lib.XDefaultRootWindow(self.display)
        for locks in (0, 2, 16, 18):
            self.lib.XGrabKey(self.display, keycode, modifiers | locks, root, 0, 1, 1)
        self.lib.XSync(self.display, 0)


class GrabProbe(X):
    """Tells whether a combination is free by trying to grab it from another client."""

    ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display):
        super().__init__(display)
        self.errors = 0

        def record(_display, _event):
            self.errors += 1
            return 0

        self._handler = self.ERROR_HANDLER(record)  # kept alive with the object
        self.lib.XSetErrorHandler(self._handler)
        self.lib.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_ulong]

    def is_free(self, modifiers, key):
        self.errors = 0
        self.grab(modifiers, key)
        free = self.errors == 0
        keycode = self.lib.XKeysymToKeycode(self.display, self.lib.XStringToKeysym(key.encode()))
        root = self.lib.XDefaultRootWindow(self.display)
        for locks in (0, 2, 16, 18):
            self.lib.XUngrabKey(self.display, keycode, modifiers | locks, root)
        self.lib.XSync(self.display, 0)
        return free
