#!/usr/bin/env python3
"""Tests of the app in a Wayland session: the real application (the kitbench executable, and the
desktop harness built on the same application library) on GTK's Wayland back end under a
headless sway with XWayland. Clipboard through the data-control protocol and, in plain XWayland
mode, through X11; the GlobalShortcuts portal (a stand-in on the test session bus) and the
session without one; a second launch toggling the window. Each test gets a fresh home.

usage: wayland_tests.py BUILD_DIR [NAME_SUBSTRING...]"""

import contextlib
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
# This folder, the desktop tests' (the harness) and tests/ (the kit).
sys.path[:0] = [HERE, os.path.join(HERE, "..", "desktop"), os.path.dirname(HERE)]
import harness  # noqa: E402
from harness import Harness  # noqa: E402
from kit import Lines, Process, end, expect, stays, suite_main, wait_for  # noqa: E402
from session import Offer, Weston, wait_until_gone, wayland_desktop  # noqa: E402

DESKTOP = None  # the WaylandDesktop of this run
SYSTEM_PYTHON = "/usr/bin/python3"  # where Debian's python3-dbus and python3-gi are
PREFIX = "快捷键注册失败（可能被其他程序占用）："
NO_SHORTCUT_HINT = ("当前桌面未提供全局快捷键：可在系统设置中添加自定义快捷键，命令填 kitbench，"
                    "按下即可显示 / 隐藏窗口。")

PAGE = harness.PAGE_HELPERS


class Home:
    """A fresh HOME in the Wayland desktop, with what the harness needs of one."""

    def __init__(self, backend="wayland", compositor=None):
        self.root = tempfile.mkdtemp(prefix="home-", dir=DESKTOP.scratch)
        self.env = DESKTOP.env(self.root)
        self.env["GDK_BACKEND"] = backend
        if compositor:  # another compositor than the run's sway
            self.env.update(WAYLAND_DISPLAY=compositor.socket, DISPLAY=compositor.display,
                            XAUTHORITY="")
        self.app_dir = os.path.join(self.env["XDG_CONFIG_HOME"], "com.kitbench.app")
        self._procs = []

    def spawn(self, argv, **kwargs):
        proc = subprocess.Popen(argv, env=self.env, **kwargs)
        self._procs.append(proc)
        return proc

    def run(self, argv, **kwargs):
        return subprocess.run(argv, env=self.env, check=True, capture_output=True, timeout=60,
                              **kwargs)

    def write_settings(self, settings):
        os.makedirs(self.app_dir, exist_ok=True)
        with open(os.path.join(self.app_dir, "settings.json"), "w", encoding="utf-8") as out:
            json.dump(settings, out, indent=2, ensure_ascii=False)

    def read_settings(self):
        with open(os.path.join(self.app_dir, "settings.json"), encoding="utf-8") as source:
            return json.load(source)

    def close(self):
        for proc in reversed(self._procs):
            end(proc)
        shutil.rmtree(self.root, ignore_errors=True)


class App:
    """The harness running in a fresh home, with its window mapped in sway."""

    def __init__(self, backend="wayland", settings=None, portal=False, compositor=None):
        self.home = Home(backend, compositor)
        self.portal = None
        try:
            if settings is not None:
                self.home.write_settings(settings)
            if portal:
                self.portal = self.home.spawn([SYSTEM_PYTHON, os.path.join(HERE, "fake_portal.py")],
                                              stdout=subprocess.PIPE, text=True)
                line = Lines(self.portal.stdout).next(30, "the stand-in portal to start")
                expect(line == "ready", "the stand-in portal said %r" % line)
            self.app = Harness(self.home)
            if not compositor:
                wait_for(self.view, 60,
                         lambda: "the window in sway's tree: %r" % DESKTOP.sway.views())
        except BaseException:
            self.home.close()
            raise

    def view(self):
        """The app's window as sway shows it, or None while it is not mapped."""
        for view in DESKTOP.sway.views():
            if view["pid"] == self.app.pid:
                return view
        return None

    def js(self, script, timeout=120):
        return self.app.js(PAGE + script, timeout=timeout)

    def listen(self):
        self.js("window.__clips = []; await window.__KITBENCH__.listen('clipboard-change', "
                "p => window.__clips.push(p)); return true")

    def clips(self):
        return self.js("return window.__clips")

    def portal_state(self):
        out = self.home.run(["gdbus", "call", "--session", "--dest",
                             "org.freedesktop.portal.Desktop", "--object-path",
                             "/org/freedesktop/portal/desktop", "--method",
                             "com.kitbench.test.Portal.State"]).stdout.decode()
        # gdbus prints ('<json>',)
        return json.loads(out.strip()[2:-3].replace("\\'", "'"))

    def portal_call(self, method, *args):
        self.home.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                       "--object-path", "/org/freedesktop/portal/desktop", "--method",
                       "com.kitbench.test.Portal." + method, *args])

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.home.close()


def copy(app, text):
    """Copies `text` with wl-copy and returns once the app has read it (wl-copy serves one
    paste and ends)."""
    proc = app.home.spawn(["wl-copy", "--foreground", "--paste-once"], stdin=subprocess.PIPE,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc.stdin.write(text.encode())
    proc.stdin.close()
    wait_until_gone(proc, 60, "the app to read %r from the clipboard" % text)


def offer(app, text, secret):
    """Puts `text` on the clipboard as kitbench_wl_offer does, marked secret or not."""
    return Offer(os.path.join(harness.BUILD.folder, "tests", "wayland", "kitbench_wl_offer"),
                 app.home.env, text, secret)


def wl_paste(app):
    result = subprocess.run(["wl-paste", "--no-newline"], env=app.home.env, capture_output=True,
                            timeout=30)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


def arrived(app, expected, what):
    wait_for(lambda: app.clips() == expected, 30,
             lambda: "%s: the page has %r" % (what, app.clips()))
    stays(lambda: app.clips() == expected, 1.0, lambda: "%s: then %r" % (what, app.clips()))


def screenshot(app, name):
    """A picture of the whole output, once the page has drawn its latest state."""
    app.js("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); "
           "return true")
    stays(lambda: True, 0.5, "")  # the compositor takes the committed frame
    folder = os.path.join(harness.BUILD.folder, "tests", "wayland", "artifacts")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    subprocess.run(["grim", path], env=dict(os.environ, WAYLAND_DISPLAY=DESKTOP.sway.socket),
                   check=True, timeout=60, capture_output=True)
    return path


# ---- clipboard ---------------------------------------------------------------------------------

def secret_then_text(app, recorded):
    """A secret copy is never read as text, and the next text is recorded."""
    marked = offer(app, "hunter2 password", secret=True)
    wait_for(lambda: "x-kde-passwordManagerHint" in marked.sent(), 30,
             lambda: "the app to look at the secret mark (served %r)" % marked.sent())
    copy(app, "after the secret")
    served = marked.served()
    expect(served == ["x-kde-passwordManagerHint"],
           "only the mark was read from the password manager's copy, not %r" % served)
    arrived(app, recorded + ["after the secret"], "the secret is skipped")


def test_data_control_records_texts_exactly_and_never_a_secret():
    with App() as app:
        stderr = app.app.stderr()
        expect("clipboard through zwlr_data_control_manager_v1" in stderr,
               "the data-control watcher is in use: %r" % stderr)
        app.listen()
        for text in ["abc", "abc", "def"]:
            copy(app, text)
        arrived(app, ["abc", "def"], "abc twice is one event")
        for text in ["abc", "  ", "abc", "  中文 ✓\r\n"]:
            copy(app, text)
        expected = ["abc", "def", "abc", "abc", "  中文 ✓\r\n"]
        arrived(app, expected, "a blank text is remembered, never sent; texts kept exactly")
        secret_then_text(app, expected)
        expected.append("after the secret")
        # An unmarked copy from the same kind of owner is recorded.
        plain = offer(app, "not secret", secret=False)
        arrived(app, expected + ["not secret"], "an unmarked offer")
        plain.close()

        app.js("await open('clip'); return true")
        shown = app.js("await until(() => $$('.clip-item').length === 6, 'six entries'); "
                       "return $$('.clip-item .clip-preview').map(e => e.textContent)")
        expect(len(shown) == 6 and not any("hunter2" in text for text in shown),
               "the history view lists the six texts and no secret: %r" % shown)
        screenshot(app, "clipboard-history-wayland")


def test_the_pages_own_copy_reaches_wl_paste_and_is_recorded():
    with App() as app:
        app.listen()
        app.js("const b = document.createElement('button'); b.id = 'wlCopy'; b.textContent = 'copy';"
               "b.style.cssText = 'position:fixed;left:40px;top:40px;z-index:2147483647';"
               "b.onclick = () => navigator.clipboard.writeText('由页面复制 wayland')"
               ".catch(e => { window.__copyError = String(e); });"
               "document.body.appendChild(b); b.focus(); return document.activeElement === b")
        wait_for(lambda: (app.view() or {}).get("focused"), 30, "the window to have the focus")
        # A key press from the seat (sway's virtual keyboard): the click is a user gesture.
        app.home.run(["wtype", "-k", "Return"])
        wait_for(lambda: wl_paste(app) == "由页面复制 wayland", 30,
                 lambda: "wl-paste to give the page's copy, not %r (%r)" % (
                     wl_paste(app), app.js("return window.__copyError || null")))
        arrived(app, ["由页面复制 wayland"], "the page's copy is seen like any other")


def test_plain_xwayland_mode_records_through_x11_and_skips_secrets():
    with App(backend="x11") as app:
        stderr = app.app.stderr()
        expect("data_control" not in stderr, "the X11 watcher is in use: %r" % stderr)
        app.listen()
        for text in ["x11 one", "x11 one", "x11 two"]:
            copy(app, text)
        arrived(app, ["x11 one", "x11 two"], "texts mirrored into XWayland")
        secret_then_text(app, ["x11 one", "x11 two"])


def test_without_data_control_the_wayland_app_reads_the_clipboard_on_xwayland():
    weston = Weston(os.path.join(DESKTOP.scratch, "weston"))
    try:
        with App(compositor=weston) as app:
            stderr = app.app.stderr()
            expect("clipboard through XWayland" in stderr,
                   "the fallback is chosen and named: %r" % stderr)
            app.listen()
            # weston itself reads an X11 selection too, so the owners serve until replaced.
            for n, text in enumerate(["from X11 one", "from X11 two"]):
                proc = app.home.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
                proc.stdin.write(text.encode())
                proc.stdin.close()
                wait_for(lambda: len(app.clips()) == n + 1, 30,
                         lambda: "%r to arrive: %r" % (text, app.clips()))
            arrived(app, ["from X11 one", "from X11 two"], "texts copied on XWayland")
    finally:
        weston.close()


KEPT = {"shortcut": "alt+shift+s", "dbPath": None, "toolOrder": None,
        "clipHistory": {"keep": True, "limit": 200, "expiryDays": 0}}


def stored(app):
    """The rows of the kept history table, oldest first."""
    path = os.path.join(app.home.app_dir, "kitbench.db")
    if not os.path.exists(path):
        return []
    with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % path, uri=True)) as db:
        try:
            return [row[0] for row in db.execute("SELECT text FROM clip_history ORDER BY id")]
        except sqlite3.OperationalError:  # the table is not there yet
            return []


def shown_entries(app):
    return app.js("if (!$('#cpList')) await open('clip'); "
                  "return $$('#cpList .clip-item .clip-preview').map(e => e.textContent)")


def test_a_kept_history_pause_and_the_capture_button_on_data_control():
    with App(settings=KEPT) as app:
        for text in ["kept one", "kept two"]:
            copy(app, text)
        wait_for(lambda: stored(app) == ["kept one", "kept two"], 60,
                 lambda: "the two copies in the table, not %r" % stored(app))

        app.js("await open('clip'); click('#cpPause'); "
               "await until(() => !$('#cpPaused').hidden, 'the paused line'); return true")
        copy(app, "while paused")
        app.js("click('#cpPause'); await until(() => $('#cpPaused').hidden, 'recording again'); "
               "return true")
        copy(app, "kept three")
        wait_for(lambda: stored(app) == ["kept one", "kept two", "kept three"], 60,
                 lambda: "the copy after the pause stored, the paused one not: %r" % stored(app))

        marked = offer(app, "hunter2 wayland", secret=True)
        wait_for(lambda: "x-kde-passwordManagerHint" in marked.sent(), 30,
                 "the app to look at the secret mark")
        # Clicked until the watcher has finished with the mark; before that it still holds
        # "kept three", which the history already has.
        capture = ("$('#toast').textContent = ''; click('#cpCap'); "
                   "return await until(() => $('#toast').textContent, 'a toast');")
        wait_for(lambda: app.js(capture) == "剪贴板内容被标记为机密，未收录", 60,
                 "the capture button to refuse the secret copy")
        marked.close()
        expect(stored(app) == ["kept one", "kept two", "kept three"],
               "nothing paused or secret stored: %r" % stored(app))
        with open(os.path.join(app.home.app_dir, "kitbench.db"), "rb") as source:
            expect(b"hunter2 wayland" not in source.read(),
                   "the secret's bytes are nowhere in the database file")

        app.app.proc.terminate()
        app.app.wait_exit()
        app.app = Harness(app.home)
        wait_for(app.view, 60, "the restarted window in sway's tree")
        wait_for(lambda: shown_entries(app) == ["kept three", "kept two", "kept one"], 60,
                 lambda: "the kept copies back after a restart: %r" % shown_entries(app))


# ---- window ------------------------------------------------------------------------------------

def glib_warnings(process):
    """The lines of GLib's warnings and CRITICAL messages the process has written to stderr."""
    return [line for line in process.stderr().splitlines()
            if "CRITICAL" in line or "-WARNING" in line]


def test_no_warnings_at_start_or_when_the_window_closes():
    with App() as app:
        app.js("return 1")
        stays(lambda: not glib_warnings(app.app), 1.5,
              lambda: "no warning on stderr at start: %r" % glib_warnings(app.app))
        # Sent without waiting: the answer may not come before the window goes.
        app.app.send({"id": 0, "cmd": "eval",
                      "script": "window.__KITBENCH__.invoke('window.close'); return true"})
        expect(app.app.wait_exit() == 0, "the close ends the app with status 0")
        expect(not glib_warnings(app.app),
               lambda: "no warning on stderr at close: %r" % glib_warnings(app.app))


def title_bar_shown(app):
    return app.js("return !document.getElementById('titlebar').hidden")


def test_one_title_bar_under_sways_default_borders_tiled_and_floating():
    # sway draws its title bar above every tiled window whatever it asks for, and above a
    # floating one that does not say it decorates itself.
    DESKTOP.sway.msg("default_border normal")
    DESKTOP.sway.msg("default_floating_border normal")
    try:
        with App() as app:
            wait_for(lambda: (app.view() or {}).get("type") == "con", 30,
                     lambda: "the window tiled: %r" % app.view())
            wait_for(lambda: not title_bar_shown(app), 30,
                     "the page to leave its title bar out under sway's")
            screenshot(app, "sway-tiled")
            DESKTOP.sway.msg("[pid=%d] floating enable" % app.app.pid)
            wait_for(lambda: (app.view() or {}).get("border") == "csd", 30,
                     lambda: "sway to leave the decorations to the window: %r" % app.view())
            wait_for(lambda: title_bar_shown(app), 30, "the page's title bar back when floating")
            # sway minimises and maximises nothing: the buttons' tooltips say so.
            titles = app.js("""
                await new Promise((r) => setTimeout(r, 0));
                const title = (id) => document.getElementById(id).title;
                for (let i = 0; i < 100 && title('winMin') === '最小化'; i++) {
                  await new Promise((r) => setTimeout(r, 50));
                }
                return [title('winMin'), title('winMax')];""")
            expect(titles == ["最小化（当前桌面不支持）", "最大化（当前桌面不支持）"],
                   "the title-bar tooltips under sway: %r" % titles)
            screenshot(app, "sway-floating")
            DESKTOP.sway.msg("[pid=%d] floating disable" % app.app.pid)
            wait_for(lambda: not title_bar_shown(app), 30,
                     "the page to leave its title bar out when tiled again")
    finally:
        DESKTOP.sway.msg("default_border none")
        DESKTOP.sway.msg("default_floating_border none")


def launch_again(app):
    second = Process(app.home, [harness.BUILD.kitbench])
    status = second.wait_exit(60)
    expect(status == 0, "the second launch ends with 0, not %s: %s" % (
        status, second.stderr()[-2000:]))


def test_a_floating_window_hidden_and_shown_keeps_floating_at_its_size_and_stays_resizable():
    with App() as app:
        def box():
            view = app.view() or {}
            rect = view.get("rect") or {}
            return (view.get("type"), rect.get("width"), rect.get("height"))

        DESKTOP.sway.msg("[pid=%d] floating enable, resize set 900 600" % app.app.pid)
        wait_for(lambda: box() == ("floating_con", 900, 600), 30,
                 lambda: "the window floating at 900×600: %r" % (box(),))
        wait_for(lambda: (app.view() or {}).get("focused"), 30, "the window to have the focus")
        launch_again(app)
        wait_for(lambda: app.view() is None, 30, "the window hidden by the second launch")
        launch_again(app)
        wait_for(lambda: box() == ("floating_con", 900, 600), 30,
                 lambda: "the window back floating at 900×600: %r" % (box(),))
        DESKTOP.sway.msg("[pid=%d] resize set 800 560" % app.app.pid)
        wait_for(lambda: box() == ("floating_con", 800, 560), 30,
                 lambda: "the shown window resizable again: %r" % (box(),))

        # A tiled window comes back tiled.
        DESKTOP.sway.msg("[pid=%d] floating disable" % app.app.pid)
        wait_for(lambda: box()[0] == "con", 30, lambda: "the window tiled: %r" % (box(),))
        wait_for(lambda: (app.view() or {}).get("focused"), 30, "the tiled window focused")
        launch_again(app)
        wait_for(lambda: app.view() is None, 30, "the tiled window hidden")
        launch_again(app)
        wait_for(lambda: box()[0] == "con", 30, lambda: "the window back tiled: %r" % (box(),))


def test_a_second_launch_toggles_the_first_window():
    with App() as app:
        kitbench = harness.BUILD.kitbench
        wait_for(lambda: (app.view() or {}).get("focused"), 30, "the window to have the focus")
        for expect_shown in (False, True, False):
            second = Process(app.home, [kitbench])
            status = second.wait_exit(60)
            expect(status == 0, "the second launch ends with 0, not %s: %s" % (
                status, second.stderr()[-2000:]))
            wait_for(lambda: (app.view() is not None) == expect_shown, 30,
                     "the window to be %s" % ("shown" if expect_shown else "hidden"))
            if expect_shown:
                wait_for(lambda: (app.view() or {}).get("focused"), 30,
                         "the shown window to take the focus")
        expect(app.app.running(), "the first copy still runs")


OTHER_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="another program")
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""


def focused_pid():
    return next((view["pid"] for view in DESKTOP.sway.views() if view["focused"]), None)


def test_a_second_launch_with_an_activation_token_takes_the_focus():
    with App() as app:
        kitbench = harness.BUILD.kitbench
        other = app.home.spawn([SYSTEM_PYTHON, "-c", OTHER_WINDOW])
        wait_for(lambda: focused_pid() == other.pid, 30,
                 lambda: "another program's window to take the focus: %r" % DESKTOP.sway.views())

        def launch(token):
            env = dict(app.home.env)
            env.pop("XDG_ACTIVATION_TOKEN", None)
            if token:
                env["XDG_ACTIVATION_TOKEN"] = token
            done = subprocess.run([kitbench], env=env, capture_output=True, timeout=60)
            expect(done.returncode == 0, "the later launch ends with 0: %r" % done)

        # Without a token the compositor keeps the focus where it is (so the check below can
        # fail): the window is only shown.
        launch(None)
        stays(lambda: focused_pid() == other.pid and app.view() is not None, 2.0,
              lambda: "a launch without a token leaves the focus: %r" % DESKTOP.sway.views())
        token = app.home.run([os.path.join(harness.BUILD.folder, "tests", "wayland",
                                           "kitbench_wl_token")]).stdout.decode().strip()
        expect(token, "a token from the compositor")
        launch(token)
        wait_for(lambda: focused_pid() == app.app.pid, 30,
                 lambda: "the launcher's token to give the window the focus: %r"
                 % DESKTOP.sway.views())


class Pointer:
    """kitbench_wl_pointer: a pointer on sway's seat, at absolute positions of the output."""

    def __init__(self, app):
        self.proc = app.home.spawn([os.path.join(harness.BUILD.folder, "tests", "wayland",
                                                 "kitbench_wl_pointer"), "1280", "800"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = Lines(self.proc.stdout)
        self.x = self.y = 0

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        answer = self.lines.next(30, "the pointer to take %r" % command)
        expect(answer == "ok", "the pointer answered %r to %r" % (answer, command))

    def move(self, x, y):
        self.x, self.y = x, y
        self.send("move %d %d" % (x, y))

    def drag(self, start, delta, rect, what, arrived):
        """Presses at `start`, nudges the pointer until sway reports the window changing (the
        drag has begun, which the page asks for after the press), goes on by `delta`, waits
        for `arrived(began)` (the pointer where the change was first seen) and releases, as a
        user lets go once the window is where it should be."""
        self.move(*start)
        self.send("down")
        before = rect()
        step = 0

        sign = (1 if delta[0] >= 0 else -1, 1 if delta[1] >= 0 else -1)

        def nudged():
            nonlocal step
            step = min(step + 1, 60)
            self.move(start[0] + sign[0] * step, start[1] + sign[1] * step)
            return rect() != before

        wait_for(nudged, 30, "%s: the window to follow the pointer" % what, step=0.05)
        began = (self.x, self.y)
        self.move(began[0] + delta[0], began[1] + delta[1])
        try:
            wait_for(lambda: arrived(began), 30,
                     lambda: "%s: the window to follow the pointer, not %r" % (what, rect()))
        finally:
            self.send("up")


def test_the_page_moves_the_window_from_its_title_bar_and_its_edge_resizes_it():
    with App() as app:
        DESKTOP.sway.msg("[pid=%d] floating enable, resize set 1000 640, move position 100 60"
                         % app.app.pid)

        def rect():
            view = app.view() or {}
            box = view.get("rect") or {}
            return (box.get("x"), box.get("y"), box.get("width"), box.get("height"))

        wait_for(lambda: rect() == (100, 60, 1000, 640), 30,
                 lambda: "the window floating at 100,60: %r" % (rect(),))
        title = app.js("const r = $('#app-name').getBoundingClientRect(); "
                       "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]")
        pointer = Pointer(app)
        x, y, width, height = rect()
        start = (x + title[0], y + title[1])
        # The seat gains the pointer device only now; the press waits until the page sees the
        # pointer where it is.
        app.js("window.__hover = null; document.addEventListener('mousemove', "
               "e => { window.__hover = [e.clientX, e.clientY]; }); return true")

        def hovering():
            pointer.move(start[0] + (pointer.x == start[0]), start[1])
            return app.js("return window.__hover") in ([title[0], title[1]],
                                                       [title[0] + 1, title[1]])

        wait_for(hovering, 30, "the page to see the pointer over the title bar", step=0.1)

        def moved(began):
            # The move began during the nudges: by at least the last stretch, at most the whole
            # way the pointer went.
            travel = (began[0] + 150 - start[0], began[1] + 90 - start[1])
            nx, ny, nw, nh = rect()
            return (150 <= nx - x <= travel[0] and 90 <= ny - y <= travel[1]
                    and (nw, nh) == (width, height))

        pointer.drag(start, (150, 90), rect, "moving by the title bar", moved)

        # The left edge strip (the host's own) resizes; the pointer goes in steps, as a hand
        # does. Each step waits for both edges: the left one is sway's at once, the width is the
        # client's next frame. A loaded client has been seen to draw an older size last, so
        # while a step waits, the held pointer trembles by a pixel and sway asks again.
        x, y, width, height = rect()
        row = y + height // 2
        pointer.move(x + 2, row)
        pointer.send("down")
        seen = []
        try:
            for k in range(1, 13):
                goal = x + 2 - 10 * k
                pointer.move(goal, row)

                def followed():
                    seen.append(rect())
                    nx, _, nw, _ = seen[-1]
                    if nx <= x - 10 * k + 2 and nw >= width + 10 * k - 2:
                        return True
                    pointer.move(goal - (pointer.x == goal), row)
                    return False

                wait_for(followed, 30, lambda: "the window to follow the left edge: %r from %r" % (
                    seen[-5:], (x, y, width, height)), step=0.1)
        finally:
            pointer.send("up")
        # Widened, not moved back. Sway 1.7 may then hand a client that drew an older size late
        # that size again when the drag ends (a compositor fault, mended in later sway): the
        # steps above are where the window is seen to follow the pointer.
        wait_for(lambda: rect()[0] <= x - 100 and rect()[2] > width, 30,
                 lambda: "a wider window: %r from %r" % (rect(), (x, y, width, height)))


# ---- global shortcut ---------------------------------------------------------------------------

def sessions(app):
    return app.portal_state()["sessions"]


def test_the_portal_binds_the_configured_shortcut_toggles_on_activated_and_rebinds():
    with App(settings={"shortcut": "alt+shift+s"}, portal=True) as app:
        bound = wait_for(lambda: sessions(app), 30, "a portal session")
        expect(list(bound.values())[0]["shortcuts"] == {"toggle-window": "ALT+SHIFT+s"},
               "the preferred trigger from the settings: %r" % bound)
        first = list(bound)[0]
        expect(app.app.invoke("shortcut.registered") == {"ok": ["alt+shift+s"]}, "held")

        app.portal_call("Activate", first)
        wait_for(lambda: app.view() is None, 30, "Activated to hide the window")
        app.portal_call("Activate", first)
        wait_for(lambda: app.view() is not None, 30, "Activated to show the window again")

        # The same signal from another client of the bus is not the portal's: nothing happens.
        app.home.run(["gdbus", "emit", "--session", "--object-path",
                      "/org/freedesktop/portal/desktop", "--signal",
                      "org.freedesktop.portal.GlobalShortcuts.Activated",
                      "objectpath '%s'" % first, "'toggle-window'", "uint64 0", "@a{sv} {}"])
        stays(lambda: app.view() is not None, 2.0, "a forged Activated leaves the window alone")

        answer = app.app.invoke("set_shortcut", {"shortcut": "ctrl+alt+k"})
        expect(answer == {"ok": None}, "rebinding succeeds: %r" % answer)
        state = app.portal_state()
        expect([s["shortcuts"] for s in state["sessions"].values()]
               == [{"toggle-window": "CTRL+ALT+k"}] and state["closed"] == [first],
               "a new session with the new trigger, the old one closed: %r" % state)
        expect(app.home.read_settings()["shortcut"] == "ctrl+alt+k", "stored")

        app.portal_call("Refuse", "CTRL+SHIFT+j")
        answer = app.app.invoke("set_shortcut", {"shortcut": "ctrl+shift+j"})
        expect("error" in answer and answer["error"].startswith(PREFIX)
               and "cancelled" in answer["error"], "the refusal is the failure: %r" % answer)
        expect(app.app.invoke("shortcut.registered") == {"ok": ["ctrl+alt+k"]},
               "the old combination stays bound")
        expect(app.home.read_settings()["shortcut"] == "ctrl+alt+k", "and stored")
        app.portal_call("Activate", list(sessions(app))[-1])
        wait_for(lambda: app.view() is None, 30, "the rebound shortcut to toggle")


def test_without_a_portal_no_shortcut_is_held_and_the_settings_view_says_what_to_do():
    with App(settings={"shortcut": "alt+shift+s"}) as app:
        expect("GlobalShortcuts portal" in app.app.stderr(),
               "start-up says why: %r" % app.app.stderr())
        expect(app.app.invoke("shortcut.registered") == {"ok": []}, "nothing held")
        answer = app.app.invoke("set_shortcut", {"shortcut": "ctrl+alt+k"})
        expect("error" in answer and answer["error"].startswith(PREFIX)
               and "GlobalShortcuts portal" in answer["error"], "refused: %r" % answer)
        note = app.js("await open('settings'); "
                      "await until(() => !$('#stScNote').hidden, 'the note'); "
                      "return $('#stScNote').textContent")
        expect(note == NO_SHORTCUT_HINT, "the one-line hint: %r" % note)
        screenshot(app, "settings-without-portal")


# The luminance (0 black to 1 white) of the page's own ground, as the web view computes it.
PAGE_GROUND = """
const [r, g, b] = getComputedStyle($('#app-window')).backgroundColor.match(/[\\d.]+/g).map(Number);
return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
"""


def test_the_page_turns_dark_and_light_with_the_portals_color_scheme():
    with App(portal=True) as app:
        looks = lambda: "dark" if app.js(PAGE_GROUND) < 0.2 else "light"
        wait_for(lambda: looks() == "light", 60, "the page light while the desktop has no preference")
        for scheme, look in [("1", "dark"), ("2", "light"), ("1", "dark")]:
            app.portal_call("SetColorScheme", scheme)
            wait_for(lambda: looks() == look, 30,
                     "the page to turn %s with the desktop, without a restart" % look)
        app.js("await until(() => $('#toolsGrid .tool-card'), 'grid'); return true")
        screenshot(app, "dark-desktop")


@contextlib.contextmanager
def in_wayland_desktop(build):
    """The build under test, and the run's Wayland desktop."""
    global DESKTOP
    harness.use_build(build)
    with wayland_desktop() as desktop:
        DESKTOP = desktop
        yield


if __name__ == "__main__":
    sys.exit(suite_main(globals(), "wayland", in_wayland_desktop))
