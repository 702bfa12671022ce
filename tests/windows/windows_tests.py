"""The Windows host under Wine on a private Xvfb display: the missing-runtime box of the real
kitbench.exe, and the application (the harness: the same set-up sequence and services with a
stand-in for the web view) with its configuration folder, global shortcut, clipboard watcher,
tray icon and single instance.

    python3 tests/windows/windows_tests.py BUILD_DIR [unittest arguments]

Every wait has a generous deadline and says what did not arrive; nothing here times anything.
"""

import json
import os
import queue
import shutil
import subprocess
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True

BUILD = None  # set from the command line
DEADLINE = 120  # seconds; far beyond what anything here needs on a quiet machine
TOGGLE_LABEL = "显示 / 隐藏主窗口"
QUIT_LABEL = "退出 Kitbench"


class NotArrived(AssertionError):
    pass


def wine_environment(display):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": os.path.join(BUILD, "wine-prefix-desktop"),
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        # No Mono or Gecko (nothing here needs them), no debugger on a crash.
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winedbg.exe=d",
        "DISPLAY": display,
    })
    env.pop("WAYLAND_DISPLAY", None)
    return env


class Desktop:
    """A private X server and a Wine prefix whose programs show on it."""

    def __init__(self):
        self.display = None
        self.server = None

    def start(self):
        for number in range(140, 200):
            if not os.path.exists("/tmp/.X11-unix/X%d" % number) and \
                    not os.path.exists("/tmp/.X%d-lock" % number):
                break
        self.display = ":%d" % number
        self.server = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 30,
                 "the X server on %s" % self.display)
        self.env = wine_environment(self.display)
        ready = os.path.join(self.env["WINEPREFIX"], ".kitbench-ready")
        if not os.path.exists(ready):
            shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)
            subprocess.run(["wine", "wineboot.exe", "--init"], env=self.env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, timeout=600)
            subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=600)
            open(ready, "w").close()

    def stop(self):
        if self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        if self.server:
            self.server.terminate()
            self.server.wait(timeout=30)

    def roaming(self):
        user = os.environ.get("USER") or subprocess.run(
            ["id", "-un"], capture_output=True, text=True).stdout.strip()
        return os.path.join(self.env["WINEPREFIX"], "drive_c", "users", user, "AppData",
                            "Roaming")

    def run(self, args, **options):
        return subprocess.run(args, env=self.env, **options)

    def x(self, *args, timeout=60):
        """Runs an X client (xclip, xdotool) on the display."""
        return subprocess.run(list(args), env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, text=True, timeout=timeout)

    def clipboard_text(self):
        """The X clipboard's text, or None when its owner has not answered in a while (Wine's
        owner can miss a request made while it takes the selection; the next one is answered)."""
        try:
            return self.x("xclip", "-o", "-selection", "clipboard", timeout=10).stdout
        except subprocess.TimeoutExpired:
            return None


DESKTOP = Desktop()


def wait_for(condition, timeout, what, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise NotArrived("gave up after %g s waiting for %s" %
                             (timeout, what() if callable(what) else what))
        time.sleep(step)


def exe(relative):
    return os.path.join(BUILD, relative)


class Harness:
    """The application with a stand-in web view, driven through its line protocol."""

    def __init__(self, name="harness"):
        self.lines = queue.Queue()
        self.seen = []  # every stdout line, for messages
        self.errors = []
        self.process = DESKTOP_process(["wine", exe("tests/windows/kitbench_windows_harness.exe"),
                                        "run"])
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines),
                         daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read(self, stream, sink):
        for line in stream:
            line = line.rstrip("\r\n")
            self.seen.append(line)
            sink.put(line)
        sink.put(None)

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\r\n"))

    def next_line(self, accept, what):
        """The next stdout line `accept` takes (a prefix or a function); earlier ones are
        skipped."""
        test = accept if callable(accept) else (lambda line: line.startswith(accept))
        deadline = time.monotonic() + DEADLINE
        while True:
            left = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(left, 0.01))
            except queue.Empty:
                line = ""
            if line is None:
                raise NotArrived("the harness ended (status %s) before %s; stderr: %s" %
                                 (self.process.poll(), what, self.errors[-5:]))
            if line and test(line):
                return line
            if time.monotonic() >= deadline:
                raise NotArrived("gave up after %d s waiting for %s; last lines: %s" %
                                 (DEADLINE, what, self.seen[-8:]))

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def started(self):
        return self.next_line("running config=", "the end of the set-up sequence")[
            len("running config="):]

    def invoke(self, op, args=None):
        self.send("invoke %s %s" % (op, json.dumps(args if args is not None else {},
                                                   ensure_ascii=False)))
        line = self.next_line("answer %s " % op, "the answer to %s" % op)
        _, _, status, body = line.split(" ", 3)
        return int(status), (json.loads(body) if status == "200" else body)

    def window(self):
        self.send("window")
        line = self.next_line("window ", "the window's state")
        return dict(part.split("=", 1) for part in line.split(" ")[1:])

    def ask(self, command, prefix):
        self.send(command)
        return self.next_line(prefix, "the answer to %r" % command)

    def event(self, name):
        line = self.next_line("event %s " % name, "a %s event" % name)
        return json.loads(line.split(" ", 2)[2])

    def exit_status(self):
        self.next_line("exited ", "the application's end")
        return self.process.wait(timeout=DEADLINE)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=60)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()


def DESKTOP_process(args):
    return subprocess.Popen(args, env=DESKTOP.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, encoding="utf-8")


class Holder:
    """Another process that holds a global key combination."""

    def __init__(self, notation):
        self.process = DESKTOP_process(["wine", exe("tests/windows/kitbench_windows_harness.exe"),
                                        "hold", notation])
        line = self.process.stdout.readline().strip()
        if line != "holding " + notation:
            raise AssertionError("could not hold %s: %r" % (notation, line))

    def release(self):
        self.process.stdin.close()
        self.process.wait(timeout=DEADLINE)
        self.process.stdout.close()
        self.process.stderr.close()


class AppTest(unittest.TestCase):
    def setUp(self):
        self.config = os.path.join(DESKTOP.roaming(), "com.kitbench.app")
        shutil.rmtree(self.config, ignore_errors=True)
        self.cleanups = []

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()
        # Nothing started here outlives the test.
        DESKTOP.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        DESKTOP.run(["wineserver", "-w"], timeout=DEADLINE)

    def start(self, settings=None):
        if settings is not None:
            os.makedirs(self.config, exist_ok=True)
            with open(os.path.join(self.config, "settings.json"), "w", encoding="utf-8") as f:
                json.dump(settings, f)
        harness = Harness()
        self.cleanups.append(harness.close)
        harness.started()
        return harness

    def hold(self, notation):
        holder = Holder(notation)
        self.cleanups.append(holder.release)
        return holder

    def settings_file(self):
        with open(os.path.join(self.config, "settings.json"), encoding="utf-8") as f:
            return json.load(f)


class MissingRuntime(unittest.TestCase):
    def test_a_box_titled_error_tells_the_user_and_start_up_ends(self):
        config = os.path.join(DESKTOP.roaming(), "com.kitbench.app")
        shutil.rmtree(config, ignore_errors=True)
        watcher = DESKTOP_process(["wine", exe("tests/windows/kitbench_windows_harness.exe"),
                                   "error-box"])
        app = DESKTOP.run(["wine", exe("src/platform/windows/app/kitbench.exe")],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        report, _ = watcher.communicate(timeout=DEADLINE)
        watcher.stdin.close()
        lines = report.splitlines()
        self.assertIn("main-window 0", lines, "no main window while the box shows")
        boxes = [json.loads(line[4:]) for line in lines if line.startswith("box ")]
        self.assertEqual(len(boxes), 1, "the box was not seen: %r" % lines)
        self.assertTrue(boxes[0].startswith("Could not find the WebView2 Runtime."), boxes[0])
        self.assertIn("https://developer.microsoft.com/microsoft-edge/webview2/", boxes[0])
        self.assertIn("another user account", boxes[0])
        self.assertNotEqual(app.returncode, 0, "start-up ended with a failure status")
        self.assertFalse(os.path.exists(config), "nothing of the user's is written")


class Identity(unittest.TestCase):
    def test_the_executable_carries_its_version_icons_and_manifest(self):
        result = DESKTOP.run(["wine", exe("tests/windows/kitbench_windows_harness.exe"),
                              "identity", exe("src/platform/windows/app/kitbench.exe")],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             encoding="utf-8", timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        found = json.loads(result.stdout)
        self.assertEqual(found["ProductName"], "Kitbench")
        self.assertEqual(found["FileDescription"], "Kitbench")
        self.assertEqual(found["CompanyName"], "kitbench")
        self.assertEqual(found["FileVersion"], "0.1.0.0")
        self.assertEqual(found["ProductVersion"], "0.1.0.0")
        self.assertEqual(found["fixed"], [0, 1, 0, 0])
        self.assertEqual(sorted(found["icons"]), [16, 24, 32, 48, 64, 256])
        self.assertEqual(found["bits"], 32)
        self.assertTrue(found["icon32"], "the icon loads at 32 pixels")
        manifest = found["manifest"]
        self.assertIn('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', manifest)
        self.assertIn("PerMonitorV2", manifest)
        self.assertIn("<activeCodePage", manifest)
        self.assertIn(">UTF-8</activeCodePage>", manifest)


class WebView2Host(AppTest):
    """kitbench.exe against a stand-in for the runtime's library (fake_webview2_runtime.cpp),
    registered the way the runtime's installer records itself."""

    CLIENT = r"Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
    STATE = r"Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

    def regedit(self, lines):
        """Imports registry changes (in regedit's file format) in one Wine start."""
        path = os.path.join(DESKTOP.env["WINEPREFIX"], "drive_c", "kitbench-test.reg")
        with open(path, "w", encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n")
        result = DESKTOP.run(["wine", "regedit", "/S", "C:\\kitbench-test.reg"],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)

    def install(self, root, version, value):
        """Puts the library where an install of `version` keeps it and records the install
        under `root` (HKEY_CURRENT_USER, or HKEY_LOCAL_MACHINE's 32-bit view), naming the
        folder through `value` (EBWebView or location)."""
        base = os.path.join(DESKTOP.env["WINEPREFIX"], "drive_c", "fake-webview2")
        folder = os.path.join(base, "Application", version, "EBWebView", "x64")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(exe("tests/windows/EmbeddedBrowserWebView.dll"), folder)
        self.cleanups.append(lambda: shutil.rmtree(base, ignore_errors=True))
        if root == "HKEY_LOCAL_MACHINE":
            keys = [k.replace("Software\\", "Software\\Wow6432Node\\", 1)
                    for k in (self.CLIENT, self.STATE)]
        else:
            keys = [self.CLIENT, self.STATE]
        client, state = ("%s\\%s" % (root, key) for key in keys)
        lines = ["[%s]" % client, '"pv"="%s"' % version]
        if value == "location":
            lines.append('"location"="C:\\\\fake-webview2\\\\Application"')
        lines += ["", "[%s]" % state]
        if value == "EBWebView":
            lines.append('"EBWebView"="C:\\\\fake-webview2\\\\Application\\\\%s\\\\EBWebView"'
                         % version)
        self.regedit(lines)
        self.cleanups.append(lambda: self.regedit(["[-%s]" % client, "", "[-%s]" % state]))

    def run_app(self):
        log = os.path.join(DESKTOP.env["WINEPREFIX"], "drive_c", "fake-webview2", "log.txt")
        env = dict(DESKTOP.env, KITBENCH_FAKE_WEBVIEW_LOG="C:\\fake-webview2\\log.txt")
        result = subprocess.run(["wine", exe("src/platform/windows/app/kitbench.exe")], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        with open(log, encoding="utf-8") as f:
            return result.returncode, f.read().splitlines()

    def check_page_session(self, status, lines):
        self.assertEqual(status, 0, "the page's window closed and the app ended: %s" % lines)
        self.assertIn("done", lines)
        create = next(line for line in lines if line.startswith("create "))
        self.assertTrue(create.startswith("create check=1 kind=0 data=C:\\users\\"), create)
        self.assertTrue(create.endswith("\\AppData\\Local\\com.kitbench.app\\WebView2"), create)
        expected = [
            "navigate https://app.kitbench.example/index.html allowed=1",
            "filter https://app.kitbench.example/*",
            "script bridge",
            "setting AreDefaultContextMenusEnabled=0",
            "setting AreDevToolsEnabled=0",
            "setting AreHostObjectsAllowed=0",
            "setting IsStatusBarEnabled=0",
            "setting IsWebMessageEnabled=1",
            "bounds 1152,772",
            "get missing status=404 type=text/plain; charset=utf-8 body=not found: /nothing.js",
            "call deferred=1",
            "call answered status=200 type=application/json body=null",
            "leave page allowed=0",
            "frame to file allowed=0",
            "new window handled=1",
            'message {"event":"clipboard-change","payload":"copied elsewhere"}',
        ]
        for line in expected:
            self.assertIn(line, lines)
        page = next(line for line in lines if line.startswith("get index "))
        self.assertTrue(page.startswith("get index status=200 type=text/html; charset=utf-8 "
                                        "body=<!doctype html>"), page)
        foreign = next(line for line in lines if line.startswith("foreign call "))
        self.assertTrue(foreign.startswith(
            "foreign call status=403 type=text/plain; charset=utf-8 body=refused: bridge "
            "calls are accepted only from"), foreign)
        # The bridge call ran the command: the order is in the settings file.
        self.assertEqual(self.settings_file()["toolOrder"], ["disk"])

    def test_serves_the_page_and_answers_its_calls_through_a_user_install(self):
        self.install("HKEY_CURRENT_USER", "1.2.3.4", "EBWebView")
        self.check_page_session(*self.run_app())

    def test_finds_a_machine_wide_install_through_its_location(self):
        self.install("HKEY_LOCAL_MACHINE", "2.0.0.1", "location")
        self.check_page_session(*self.run_app())

    def test_a_removed_runtime_counts_as_missing(self):
        self.install("HKEY_CURRENT_USER", "0.0.0.0", "EBWebView")
        watcher = DESKTOP_process(["wine", exe("tests/windows/kitbench_windows_harness.exe"),
                                   "error-box"])
        app = DESKTOP.run(["wine", exe("src/platform/windows/app/kitbench.exe")],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        report, _ = watcher.communicate(timeout=DEADLINE)
        watcher.stdin.close()
        self.assertIn('box "Could not find the WebView2 Runtime.', report)
        self.assertNotEqual(app.returncode, 0)


class StartUp(AppTest):
    def test_first_start_uses_roaming_app_data_and_opens_the_window(self):
        app = self.start()
        status, info = app.invoke("get_settings")
        self.assertEqual(status, 200)
        folder = "C:\\users\\%s\\AppData\\Roaming\\com.kitbench.app" % os.path.basename(
            os.path.dirname(os.path.dirname(DESKTOP.roaming())))
        self.assertEqual(info["configPath"], folder + "\\settings.json")
        self.assertEqual(info["dbPath"], folder + "\\kitbench.db")
        self.assertEqual(info["shortcut"], "alt+shift+s")
        # The database is made at start; the settings file only when a setting changes.
        self.assertTrue(os.path.isfile(os.path.join(self.config, "kitbench.db")))
        self.assertFalse(os.path.exists(os.path.join(self.config, "settings.json")))
        self.assertEqual(app.invoke("shortcut.registered"), (200, ["alt+shift+s"]))
        window = app.window()
        self.assertEqual((window["visible"], window["iconic"]), ("1", "0"))
        self.assertEqual(window["client"], "1160,780")
        self.assertEqual(window["min"], "720,560")

        self.assertEqual(app.invoke("set_tool_order", {"order": ["json", "sql"]}), (200, None))
        self.assertEqual(self.settings_file()["toolOrder"], ["json", "sql"])
        status, saved = app.invoke("save_snippet", {"snippet": {
            "id": 0, "title": "t", "sql": "SELECT 1", "note": "", "tags": "", "pinned": False,
            "useCount": 0, "lastUsed": None, "created": 1, "updated": None}})
        self.assertEqual(status, 200, saved)
        self.assertEqual([s["sql"] for s in app.invoke("list_snippets")[1]], ["SELECT 1"])

        # Closing the only window ends the application with status 0.
        self.assertEqual(app.invoke("window.close"), (200, None))
        self.assertEqual(app.exit_status(), 0)

    def test_a_cancelled_folder_picker_answers_null(self):
        app = self.start()
        app.send("invoke dialog.pickFolder " + json.dumps({"startFolder": "C:\\windows"}))
        self.assertEqual(app.ask("dialog cancel", "pressed"), "pressed")
        self.assertEqual(app.next_line("answer dialog.pickFolder ", "the cancelled picker"),
                         "answer dialog.pickFolder 200 null")
        # The window goes on answering afterwards.
        self.assertEqual(app.invoke("app.info"),
                         (200, {"name": "Kitbench", "version": "0.1.0",
                                "identifier": "com.kitbench.app"}))

    def test_a_second_launch_brings_the_first_window_forward(self):
        first = self.start()
        first.send("tray-click left")
        wait_for(lambda: first.window()["visible"] == "0", DEADLINE, "the window to hide")
        second = DESKTOP.run(["wine", exe("tests/windows/kitbench_windows_harness.exe"), "run"],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=DEADLINE)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertNotIn("running", second.stdout, "the second launch ran a set-up of its own")
        window = wait_for(lambda: (lambda w: w if w["visible"] == "1" else None)(first.window()),
                          DEADLINE, "the first window to come forward")
        self.assertEqual(window["foreground"], "1")


class GlobalShortcut(AppTest):
    def test_falls_back_when_the_configured_combination_is_held(self):
        self.hold("ctrl+alt+j")
        app = self.start({"shortcut": "ctrl+alt+j", "dbPath": None, "toolOrder": []})
        self.assertEqual(app.invoke("shortcut.registered"), (200, ["alt+shift+space"]))
        self.assertEqual(app.invoke("get_settings")[1]["shortcut"], "ctrl+alt+j")

        # The same text again: nothing registered, nothing written.
        before = os.stat(os.path.join(self.config, "settings.json")).st_mtime_ns
        self.assertEqual(app.invoke("set_shortcut", {"shortcut": "ctrl+alt+j"}), (200, None))
        self.assertEqual(os.stat(os.path.join(self.config, "settings.json")).st_mtime_ns, before)

        # A held combination is refused with the system's conflict (error 1409).
        status, message = app.invoke("set_shortcut", {"shortcut": "Ctrl+Alt+J "})
        self.assertEqual(status, 500)
        self.assertEqual(message,
                         "快捷键注册失败（可能被其他程序占用）：HotKey already registered: Ctrl+Alt+J")

        # A free one is registered before the old one is let go, and stored as sent.
        self.assertEqual(app.invoke("set_shortcut", {"shortcut": "Ctrl + Alt + K"}), (200, None))
        self.assertEqual(app.invoke("shortcut.registered"),
                         (200, ["alt+shift+space", "Ctrl + Alt + K"]))
        self.assertEqual(self.settings_file()["shortcut"], "Ctrl + Alt + K")

    def test_a_press_toggles_the_window(self):
        # Wine hands a key press to the hot keys only while one of its windows has the keyboard
        # focus, so the press goes to the app's own window here.
        app = self.start()
        self.assertEqual(app.window()["foreground"], "1")
        DESKTOP.x("xdotool", "key", "--clearmodifiers", "alt+shift+s")
        wait_for(lambda: app.window()["visible"] == "0", DEADLINE,
                 "Alt+Shift+S to hide the window")

    def test_reports_when_neither_combination_can_be_had(self):
        self.hold("alt+shift+space")
        app = self.start({"shortcut": "alt+shift+space", "dbPath": None, "toolOrder": []})
        self.assertEqual(app.invoke("shortcut.registered"), (200, []))
        wait_for(lambda: any(line.startswith("全局快捷键注册失败：配置值与降级组合均不可用: ")
                             for line in app.errors), DEADLINE,
                 lambda: "the start-up message on stderr (stderr: %s)" % app.errors)
        self.assertIn("HotKey already registered: Alt+Shift+Space", "\n".join(app.errors))


class Clipboard(AppTest):
    def xclip_set(self, text):
        # xclip stays (in the foreground, so it is ended with the test) as the selection's
        # owner until another program takes the selection.
        process = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                   env={**os.environ, "DISPLAY": DESKTOP.display},
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        process.stdin.write(text.encode("utf-8"))
        process.stdin.close()

        def end():
            process.kill()
            process.wait(timeout=60)
        self.cleanups.append(end)
        wait_for(lambda: DESKTOP.clipboard_text() == text, DEADLINE,
                 "xclip to own the clipboard with %r" % text)

    def test_a_text_set_on_the_x_clipboard_reaches_the_page(self):
        app = self.start()
        # Spaces at the ends are kept. (Wine hands a line break on as CR LF, as Windows
        # programs expect, so the texts here have none.)
        self.xclip_set(" 来自 xclip 的文本 ")
        self.assertEqual(app.event("clipboard-change"), " 来自 xclip 的文本 ")
        # A blank text is remembered but not sent: the next event is the next real text.
        self.xclip_set("   ")
        self.xclip_set("SELECT 1")
        self.assertEqual(app.event("clipboard-change"), "SELECT 1")

    def test_a_copy_from_the_app_reaches_other_programs(self):
        app = self.start()
        self.assertEqual(app.ask('copy "从应用复制 ✓"', "cop"), "copied")
        wait_for(lambda: DESKTOP.clipboard_text() == "从应用复制 ✓", DEADLINE,
                 "the app's copy on the X clipboard")
        # The watcher sees the app's own copy like any other.
        self.assertEqual(app.event("clipboard-change"), "从应用复制 ✓")


class Tray(AppTest):
    def tray_window(self):
        found = DESKTOP.x("xdotool", "search", "--name", "^Wine System Tray$").stdout.split()
        return found[0] if found else None

    def click_tray_icon(self, button):
        window = wait_for(self.tray_window, DEADLINE, "Wine's tray window")
        # The first icon of the tray, which holds only this one.
        result = DESKTOP.x("xdotool", "mousemove", "--window", window, "10", "10",
                           "click", str(button))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_left_clicks_on_the_tray_toggle_the_window(self):
        app = self.start()
        self.assertEqual(app.ask("tray", "tray "), "tray icon=1")
        self.click_tray_icon(1)
        wait_for(lambda: app.window()["visible"] == "0", DEADLINE, "a left click to hide")
        self.click_tray_icon(1)
        window = wait_for(lambda: (lambda w: w if w["visible"] == "1" else None)(app.window()),
                          DEADLINE, "a left click to show")
        self.assertEqual(window["foreground"], "1")

    def test_the_right_button_menu_toggles_and_quits(self):
        app = self.start()
        self.click_tray_icon(3)
        self.assertEqual(app.ask("menu", "menu "),
                         "menu " + json.dumps([TOGGLE_LABEL, QUIT_LABEL], ensure_ascii=False,
                                             separators=(",", ":")))
        toggle = app.next_line("item 0 ", "the first item's place").split(" ")[2]
        quit_item = app.next_line("item 1 ", "the second item's place").split(" ")[2]
        DESKTOP.x("xdotool", "mousemove", *toggle.split(","), "click", "1")
        wait_for(lambda: app.window()["visible"] == "0", DEADLINE, "the menu's toggle to hide")

        self.click_tray_icon(3)
        app.ask("menu", "menu ")
        quit_item = app.next_line("item 1 ", "the second item's place").split(" ")[2]
        DESKTOP.x("xdotool", "mousemove", *quit_item.split(","), "click", "1")
        self.assertEqual(app.exit_status(), 0)

    def test_the_icon_comes_back_when_the_shell_restarts(self):
        app = self.start()
        self.assertEqual(app.ask("tray-forget", "forg"), "forgotten")
        self.assertEqual(app.ask("tray", "tray "), "tray icon=0")
        app.ask("taskbar-created", "announced")
        wait_for(lambda: app.ask("tray", "tray ") == "tray icon=1", DEADLINE,
                 "the icon to be added again")


def main():
    global BUILD
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BUILD = os.path.abspath(sys.argv[1])
    DESKTOP.env = None
    DESKTOP.start()
    try:
        program = unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:], exit=False)
    finally:
        DESKTOP.stop()
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
