"""The desktop tests' harness, shared with the Wayland tests and the host benchmarks. The
generic parts (waiting, the private desktop, processes, the harness channel, the suite runner)
are the test kit's (tests/kit); what is here is this application's:

- `Build`: where a build folder keeps the executables the tests run.
- `Home`: a fresh temporary HOME with its own XDG folders for one test, and everything started in
  it; it starts with nobody owning the clipboard, and closing it ends those processes and drops
  the key grabs made through its X connections.
- `Harness`: the desktop harness (the application plus the JSON-lines control channel on
  stdin/stdout, see harness.cpp). Failed answers raise HarnessError, and the page's bridge calls
  made through `Harness.invoke` answer {"error": ...}.
- `Desk`: a home with the harness running in it and its main window found.
- `suite_main`: a desktop suite file's main, its tests in one private desktop.
"""

import contextlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import kit  # noqa: E402
from kit import x11  # noqa: E402,F401
from kit.display import DESKTOP_VARIABLE, private_desktop  # noqa: E402,F401
from kit.processes import Lines, Process, end, end_cleanly_on_signals  # noqa: E402,F401
from kit.protocol import HarnessClient, HarnessError  # noqa: E402,F401
from kit.waiting import NotArrived, expect, stays, wait_for, wait_or_false  # noqa: E402,F401

TITLE = "Kitbench 开发工具箱"


# --- the build under test -----------------------------------------------------------------------

class Build:
    """Where a build folder keeps the executables the tests run."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.kitbench = os.path.join(self.folder, "src", "platform", "linux", "app", "kitbench")
        self.harness = os.path.join(self.folder, "tests", "desktop", "kitbench_desktop_harness")
        self.sni_watcher = os.path.join(self.folder, "tests", "desktop", "kitbench_sni_watcher")
        self.secret_owner = os.path.join(self.folder, "tests", "desktop", "kitbench_secret_owner")
        self.artifacts = os.path.join(self.folder, "tests", "desktop", "artifacts")


BUILD = Build("build/release")


def page_size(n):
    """A number of bytes as the page writes it: B below 1024, else KiB, MiB, GiB, TiB with one
    decimal below 100 and none from 100."""
    n = int(n + 0.5)
    if n < 1024:
        return "%d B" % n
    value, unit = n / 1024, 0
    units = ("KiB", "MiB", "GiB", "TiB")
    while value >= 1024 and unit < len(units) - 1:
        value, unit = value / 1024, unit + 1
    return "%s %s" % ("%.0f" % value if value >= 100 else "%.1f" % value, units[unit])


def disk_of(folder):
    """The space the files below `folder` take on disk as stat tells it (512-byte blocks), links
    left out and a file of several names counted once."""
    seen, total = set(), 0
    for where, _, names in os.walk(folder):
        for name in names:
            st = os.lstat(os.path.join(where, name))
            if os.path.stat.S_ISLNK(st.st_mode) or (st.st_dev, st.st_ino) in seen:
                continue
            seen.add((st.st_dev, st.st_ino))
            total += st.st_blocks * 512
    return total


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
            end(proc)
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


# --- the harness ----------------------------------------------------------------------------------

class Harness(Process, HarnessClient):
    """The harness: JSON requests on stdin; answers (by id) and announcements on stdout (the
    kit's HarnessClient). Ready once the window exists and the page has loaded."""

    def __init__(self, home, *args, timeout=120):
        Process.__init__(self, home, [BUILD.harness, *args], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE)
        HarnessClient.__init__(self, self.proc,
                               lambda: "its stderr:\n%s" % self.stderr()[-4000:])
        self.wait_event("window-created", timeout)
        self.wait_event("load-finished", timeout)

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


# --- a suite's main -----------------------------------------------------------------------------

@contextlib.contextmanager
def in_private_desktop(build):
    """The build under test, and a private desktop for this process (unless it runs in one)."""
    use_build(build)
    with private_desktop():
        yield


def suite_main(namespace, label, call=lambda test: test()):
    """The main of a desktop suite file run as `FILE BUILD_DIR [NAME_SUBSTRING...]`: its tests in
    one private desktop against the build."""
    return kit.suite_main(namespace, label, in_private_desktop, call)
