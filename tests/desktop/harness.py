"""The desktop tests' harness, shared with the host benchmarks.

- `wait_for` and `stays`: every wait on something that must happen, and every watch over
  something that must not, goes through these two.
- `Desktop`: a private X server (Xvfb) and session bus. One is started per run (see `session`
  below, which tests/desktop/run.sh and the benchmarks' run.sh use), never one per test.
- `Home`: a fresh temporary HOME with its own XDG folders for one test, and everything started in
  it; it starts with nobody owning the clipboard, and closing it ends those processes and drops
  the key grabs made through its X connections.
- `Process` and `Harness`: the real executable, and the desktop harness (the same application
  plus a JSON control channel on stdin/stdout, see harness.cpp). Failed answers carry "error",
  and so do the page's bridge calls made through `Harness.invoke`.
- `Desk`: a home with the harness running in it and its main window found.

Run a command inside a private desktop:  harness.py session -- COMMAND [ARG...]
"""

import contextlib
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no caches in the source tree
import x11  # noqa: E402

TITLE = "Kitbench 开发工具箱"
DESKTOP_VARIABLE = "KITBENCH_DESKTOP_DIR"  # set inside a private desktop: its scratch folder


class NotArrived(AssertionError):
    """What a test waited for did not happen in time."""


# --- waiting ------------------------------------------------------------------------------------

def wait_for(condition, timeout, what, step=0.05):
    """Polls `condition` until it returns something true and returns that. After `timeout`
    seconds raises NotArrived naming `what` (a text, or a function giving one, so the message can
    show the state at that moment)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = what() if callable(what) else what
            raise NotArrived("gave up after %g s waiting for %s" % (timeout, text))
        time.sleep(step)


def stays(condition, period, what, step=0.05):
    """Checks that `condition` holds all through `period` seconds: for what must not happen,
    where there is no event to wait for. A loaded machine can only make this check weaker."""
    deadline = time.monotonic() + period
    while True:
        if not condition():
            text = what() if callable(what) else what
            raise AssertionError("no longer true: %s" % text)
        if time.monotonic() >= deadline:
            return
        time.sleep(step)


def expect(condition, message):
    """An assertion that also holds under python -O."""
    if not condition:
        raise AssertionError(message() if callable(message) else message)


# --- the private desktop ------------------------------------------------------------------------

def _read_line(stream, timeout, what):
    """One line from a pipe a starting daemon writes to, or NotArrived."""
    ready, _, _ = select.select([stream], [], [], timeout)
    line = stream.readline().strip() if ready else ""
    if not line:
        raise NotArrived("%s (no answer on its pipe)" % what)
    return line


class Desktop:
    """Xvfb and a session bus in a scratch folder that also holds the run's HOME."""

    def __init__(self, screen="1920x1080x24"):
        self.scratch = tempfile.mkdtemp(prefix="kitbench-desktop-")
        self.procs = []
        try:
            self.display = self._start_x(screen)
            self.bus = self._start_bus()
        except BaseException:
            self.close()
            raise

    def _start(self, argv):
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(proc)
        return proc

    def _start_x(self, screen):
        # Xvfb picks a free display number itself and writes it once it accepts clients.
        xvfb = self._start(["Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp",
                            "-noreset"])
        display = ":" + _read_line(xvfb.stdout, 60, "the X server to start")
        wait_for(lambda: _can_open(display), 60, "the X server %s to accept clients" % display)
        return display

    def _start_bus(self):
        bus = self._start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--address=unix:path=" + os.path.join(self.scratch, "bus"),
                           "--print-address=1"])
        return _read_line(bus.stdout, 60, "the session bus to start")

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
            _end(proc)
        shutil.rmtree(self.scratch, ignore_errors=True)


def _can_open(display):
    try:
        x11.X(display).close()
        return True
    except RuntimeError:
        return False


def _end(proc, grace=10):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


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


def _stop_on_signal(number, _frame):
    raise SystemExit(128 + number)


def end_cleanly_on_signals():
    """SIGTERM and SIGINT end the process through its `finally` blocks, so what it started
    is stopped and removed (a suite ended by `timeout`, a run interrupted)."""
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, _stop_on_signal)


def session(command):
    """Runs `command` in a private desktop and returns its exit status."""
    end_cleanly_on_signals()
    with private_desktop():
        # In a process group of its own, so that everything it started can be ended with it.
        child = subprocess.Popen(command, start_new_session=True)
        try:
            return child.wait()
        finally:
            _end_group(child)


def _end_group(child, grace=30):
    try:
        os.killpg(child.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        child.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()


# --- the build under test -----------------------------------------------------------------------

class Build:
    """Where a build folder keeps the executables the tests run."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.kitbench = os.path.join(self.folder, "src", "platform", "linux", "app", "kitbench")
        self.harness = os.path.join(self.folder, "tests", "desktop", "kitbench_desktop_harness")
        self.sni_watcher = os.path.join(self.folder, "tests", "desktop", "kitbench_sni_watcher")
        self.artifacts = os.path.join(self.folder, "tests", "desktop", "artifacts")


BUILD = Build("build/release")


def use_build(folder):
    global BUILD
    BUILD = Build(folder)
    return BUILD


# --- one test's home ----------------------------------------------------------------------------

class Home:
    """A fresh temporary HOME with its own XDG folders, in the current desktop."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kitbench-home-",
                                     dir=os.environ.get(DESKTOP_VARIABLE) or None)
        self.config = os.path.join(self.root, "config")
        self.app_dir = os.path.join(self.config, "com.kitbench.app")
        runtime = os.path.join(self.root, "run")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=self.root, XDG_CONFIG_HOME=self.config,
                        XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                        XDG_DATA_HOME=os.path.join(self.root, "data"), XDG_RUNTIME_DIR=runtime)
        self._procs = []
        self._clients = []
        try:
            self.x = self.x_client()
        except BaseException:
            self.close()
            raise
        # The display outlives the test before: whatever that one left on the clipboard goes.
        self.x.clear_selection("CLIPBOARD")

    def path(self, *parts):
        """A path inside the app's config folder."""
        return os.path.join(self.app_dir, *parts)

    def write_settings(self, settings):
        os.makedirs(self.app_dir, exist_ok=True)
        with open(self.path("settings.json"), "w", encoding="utf-8") as out:
            json.dump(settings, out, indent=2, ensure_ascii=False)

    def read_settings(self):
        with open(self.path("settings.json"), encoding="utf-8") as source:
            return json.load(source)

    def spawn(self, argv, **kwargs):
        """Starts a process in this home; closing the home ends it."""
        proc = subprocess.Popen(argv, env=self.env, **kwargs)
        self._procs.append(proc)
        return proc

    def run(self, argv, **kwargs):
        """Runs a command to its end in this home; a failure raises, naming the command."""
        return subprocess.run(argv, env=self.env, check=True, capture_output=True, **kwargs)

    def x_client(self):
        """A connection of its own to the display (another program's), closed with the home."""
        client = x11.X(self.env["DISPLAY"])
        self._clients.append(client)
        return client

    def close(self):
        for proc in reversed(self._procs):
            _end(proc)
        for client in self._clients:
            client.close()  # drops the grabs and selections the test made through it
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# --- clipboard ----------------------------------------------------------------------------------

def offer_clipboard(home, data, target=None, reads=1):
    """Puts `data` on the clipboard from an xclip kept in the foreground, which ends after
    `reads` reads of the content (0: when the home closes). Returns that xclip."""
    argv = ["xclip", "-quiet", "-selection", "clipboard", "-loops", str(reads), "-i"]
    if target:
        argv += ["-t", target]
    proc = home.spawn(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
    proc.stdin.write(data)
    proc.stdin.close()
    return proc


def wait_read(offer, what="the app to read the clipboard", timeout=60):
    wait_for(lambda: offer.poll() is not None, timeout, what)


def copy(home, data, target=None):
    """Copies `data` and returns once the app's clipboard watcher has read it."""
    wait_read(offer_clipboard(home, data, target))


def paste(home):
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=home.env,
                          capture_output=True, text=True).stdout


# --- processes ----------------------------------------------------------------------------------

class Lines:
    """The lines a process writes to a pipe, read as they come (without blocking the test)."""

    def __init__(self, stream):
        self._lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def _take(self):
        with self._lock:
            return [self._lines.pop(0)] if self._lines else None

    def next(self, timeout, what):
        """The next line, once written."""
        return wait_for(self._take, timeout, what, step=0.01)[0]


class Process:
    """An executable started in a home, its stderr kept in a file there."""

    def __init__(self, home, argv, **kwargs):
        fd, self.stderr_path = tempfile.mkstemp(prefix="stderr-", suffix=".txt", dir=home.root)
        with os.fdopen(fd, "wb") as stderr:
            self.proc = home.spawn(argv, stderr=stderr, **kwargs)
        self.pid = self.proc.pid

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as source:
            return source.read()

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=60):
        """The exit status, once the process has ended."""
        wait_for(lambda: not self.running(), timeout, "the process to end")
        return self.proc.returncode

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()


class HarnessError(AssertionError):
    """The harness answered a request with an error, or stopped answering."""


class Harness(Process):
    """The harness: JSON requests on stdin; answers (by id) and announcements on stdout."""

    def __init__(self, home, *args, timeout=120):
        super().__init__(home, [BUILD.harness, *args], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE)
        self._lock = threading.Lock()
        self._answers = {}
        self._events = []
        self._ended = False
        self._next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_event("window-created", timeout)
        self.wait_event("load-finished", timeout)

    def _read(self):
        for raw in self.proc.stdout:
            try:
                line = json.loads(raw)
            except ValueError:
                continue  # something else the process printed
            with self._lock:
                if isinstance(line, dict) and "id" in line:
                    self._answers[line["id"]] = line
                else:
                    self._events.append(line)
        with self._lock:
            self._ended = True

    def _check_alive(self):
        if self._ended:
            raise HarnessError("the harness ended (status %s); its stderr:\n%s"
                               % (self.proc.wait(), self.stderr()[-4000:]))

    def _take_event(self, name):
        with self._lock:
            for event in self._events:
                if event.get("event") == name:
                    self._events.remove(event)
                    return event
        self._check_alive()
        return None

    def _take_answer(self, ident):
        with self._lock:
            answer = self._answers.pop(ident, None)
        if answer is None:
            self._check_alive()
        return answer

    def wait_event(self, name, timeout=60):
        return wait_for(lambda: self._take_event(name), timeout,
                        "the harness to announce %s" % name, step=0.01)

    def send(self, request):
        """Writes one request without waiting for its answer."""
        self.proc.stdin.write((json.dumps(request) + "\n").encode())
        self.proc.stdin.flush()

    def request(self, cmd, timeout=60, **fields):
        self._next_id += 1
        ident = self._next_id
        self.send({"id": ident, "cmd": cmd, **fields})
        answer = wait_for(lambda: self._take_answer(ident), timeout,
                          "the harness to answer %s" % cmd, step=0.01)
        if not answer["ok"]:
            raise HarnessError("%s failed: %s" % (cmd, answer["error"]))
        return answer.get("value")

    def js(self, script, timeout=60):
        """Runs `script` as the body of an async function in the page; its result."""
        return self.request("eval", timeout=timeout, script=script)

    def invoke(self, op, args=None, timeout=60):
        """Calls the back end as the page does: {"ok": value} or {"error": message}."""
        return self.js("try { return {ok: await window.__KITBENCH__.invoke(%s, %s)}; }"
                       " catch (e) { return {error: String(e && e.message || e)}; }"
                       % (json.dumps(op), json.dumps(args)), timeout)

    def ok(self, op, args=None, timeout=60):
        """The value of a call that must succeed."""
        answer = self.invoke(op, args, timeout)
        expect("ok" in answer, lambda: "%s failed: %r" % (op, answer))
        return answer["ok"]


# Page-side helpers for tests that drive the page from inside, put in front of their scripts:
# waiting for a condition (with a deadline), finding and clicking elements, filling a field and
# opening a tool (or the settings view).
PAGE_HELPERS = """
const until = async (f, what) => {
  for (const end = Date.now() + 60000; Date.now() < end; await new Promise(r => setTimeout(r, 50))) {
    const v = f(); if (v) return v;
  }
  throw new Error('gave up after 60 s waiting for ' + what);
};
const $ = (s) => document.querySelector(s);
const $$ = (s) => [...document.querySelectorAll(s)];
const click = (s) => { const e = $(s); if (!e) throw new Error('no ' + s); e.click(); };
const setField = (s, v) => { const e = $(s); e.value = v; e.dispatchEvent(new Event('input')); };
const open = async (id) => { await until(() => $('#toolsGrid .tool-card'), 'grid');
  if (id === 'settings') click('#settingsBtn'); else click(`#toolsGrid [data-id="${id}"]`);
  await until(() => $('#toolRoot > *'), id); };
"""


# --- tray ---------------------------------------------------------------------------------------

def start_trayer(desk):
    """Starts a system tray (trayer) on the desk's display and waits until it holds the tray."""
    desk.home.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                     "--height", "32", "--expand", "false", "--SetDockType", "false"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: desk.x.selection_owner("_NET_SYSTEM_TRAY_S0"), 30,
             "the tray to take the system tray selection")


def tray_icons(desk):
    """The windows of the app's tray icon shown now."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "main-tray"],
                          env=desk.home.env, capture_output=True, text=True).stdout.split()


# --- windows ------------------------------------------------------------------------------------

def wait_for_window(name, pid=None, timeout=60):
    """The id of the first visible window titled exactly `name` (of process `pid`)."""
    return wait_for(lambda: x11.find_windows(name, pid), timeout, "a window named %r" % name,
                    step=0.1)[0]


def close_window(window, closed, what, timeout=60):
    """Asks `window` to close until `closed()` is true. The request is repeated because a box that
    has only just appeared may not act on it yet; once it went, the repeats do nothing."""
    client = x11.X()
    try:
        def ask_and_check():
            client.request_close(window)
            return wait_or_false(closed, 1.0)

        wait_for(ask_and_check, timeout, what)
    finally:
        client.close()


def wait_or_false(condition, timeout):
    """Like wait_for, but a timeout is an answer (False) rather than an error."""
    try:
        return wait_for(condition, timeout, "")
    except NotArrived:
        return False


# --- a home with the app running ----------------------------------------------------------------

class Desk:
    """A fresh home with the harness running in it and its main window found. `before_start`
    runs with the desk (home ready, nothing started) before the harness starts."""

    def __init__(self, settings=None, before_start=None):
        self.home = Home()
        self.x = self.home.x
        try:
            if settings is not None:
                self.home.write_settings(settings)
            if before_start:
                before_start(self)
            self.start()
        except BaseException:
            self.home.close()
            raise

    def start(self):
        self.app = Harness(self.home)
        self.window = wait_for_window(TITLE, self.app.pid)

    def restart(self):
        """Ends the app as the system would at logout and starts it again in the same home."""
        self.app.proc.terminate()
        self.app.wait_exit()
        self.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.home.close()

    def visible(self):
        return self.x.viewable(self.window)

    def key(self, combination):
        self.home.run(["xdotool", "key", combination])

    def press_toggles(self, combination, what, timeout=30):
        """Presses a combination and waits for the window's visibility to flip."""
        before = self.visible()
        self.key(combination)
        wait_for(lambda: self.visible() != before, timeout,
                 "%s (%s to %s the window)" % (what, combination, "hide" if before else "show"))

    def press_leaves_alone(self, combination, what, period=2.0):
        """Presses a combination and checks the window's visibility does not change."""
        before = self.visible()
        self.key(combination)
        stays(lambda: self.visible() == before, period, what)


def main(argv):
    if len(argv) < 3 or argv[0] != "session" or argv[1] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    return session(argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
