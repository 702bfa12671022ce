"""The Windows host under Wine on a private Xvfb display: the missing-runtime box of the real
kitbench.exe, its installer and portable zip, and the application (the harness: the same set-up sequence and services with a
stand-in for the web view) with its configuration folder, global shortcut, clipboard watcher,
tray icon and single instance.

    python3 tests/windows/windows_tests.py BUILD_DIR [NAME_SUBSTRING...]

Every wait has a generous deadline and says what did not arrive; nothing here times anything.
"""

import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # tests/
from kit import (HarnessClient, announcements, end, start_xvfb, suite_main,  # noqa: E402
                 wait_for)

BUILD = None  # set from the command line
DEADLINE = 120  # seconds; far beyond what anything here needs on a quiet machine
TOGGLE_LABEL = "显示 / 隐藏主窗口"
QUIT_LABEL = "退出 Kitbench"
PAUSE_LABEL = "暂停记录剪贴板"


def wine_environment(display):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": os.path.join(BUILD, "wine-prefix-desktop"),
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        # No Mono or Gecko (nothing here needs them), no debugger on a crash, and no menu
        # entries on this machine's desktop for the shortcuts an install makes.
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d",
        "DISPLAY": display,
    })
    env.pop("WAYLAND_DISPLAY", None)
    return env


class Desktop:
    """A private X server and a Wine prefix whose programs show on it."""

    def __init__(self):
        self.display = None
        self.server = None
        self.env = None

    def start(self):
        self.server, self.display = start_xvfb("1600x1000x24")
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
            end(self.server, grace=30)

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


RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"


def exe(relative):
    return os.path.join(BUILD, relative)


def harness_process(*args):
    """The harness (tests/windows/harness.cpp) under Wine, its channel on stdin and stdout."""
    return subprocess.Popen(["wine", exe("tests/windows/kitbench_windows_harness.exe"), *args],
                            env=DESKTOP.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def run_harness(*args):
    """Runs the harness to its end; (the finished process, its announcements)."""
    result = DESKTOP.run(["wine", exe("tests/windows/kitbench_windows_harness.exe"), *args],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
    return result, announcements(result.stdout)


class Harness(HarnessClient):
    """The application with a stand-in web view, driven through the harness's JSON lines."""

    def __init__(self):
        self.process = harness_process("run")
        self.errors = []  # every stderr line
        threading.Thread(target=self._read_errors, daemon=True).start()
        super().__init__(self.process, lambda: "stderr: %s" % self.errors[-5:])

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.decode("utf-8", "replace").rstrip("\r\n"))

    def ask(self, cmd, **fields):
        return self.request(cmd, timeout=DEADLINE, **fields)

    def started(self):
        """The configuration folder, once the set-up sequence has run."""
        return self.wait_event("running", DEADLINE)["config"]

    def invoke(self, op, args=None):
        """A bridge call as the page makes it: (status, the answer's JSON value if the status is
        200, else its text)."""
        answer = self.ask("invoke", op=op, args=args if args is not None else {})
        return answer["status"], answer["body"]

    def window(self):
        return self.ask("window")

    def event(self, name):
        """The payload of the next event named `name` the page receives."""
        while True:
            event = self.wait_event("page-event", DEADLINE)
            if event["name"] == name:
                return event["payload"]

    def exit_status(self):
        self.wait_event("exited", DEADLINE)
        return self.process.wait(timeout=DEADLINE)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=60)
        # stdout and stderr are their reader threads' to close, at their end.
        self.process.stdin.close()


class Holder:
    """Another process that holds a global key combination."""

    def __init__(self, notation):
        self.process = harness_process("hold", notation)
        self.channel = HarnessClient(self.process)
        held = self.channel.wait_event(("holding", "hold-failed"), DEADLINE)
        if held["event"] != "holding" or held["shortcut"] != notation:
            raise AssertionError("could not hold %s: %r" % (notation, held))

    def release(self):
        self.process.stdin.close()
        self.process.wait(timeout=DEADLINE)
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
        watcher = harness_process("error-box")
        app = DESKTOP.run(["wine", exe("src/platform/windows/app/kitbench.exe")],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        report, _ = watcher.communicate(timeout=DEADLINE)
        boxes = [event for event in announcements(report) if event["event"] == "error-box"]
        self.assertEqual(len(boxes), 1, "one report of the box: %r" % report)
        self.assertIs(boxes[0]["main-window"], False, "no main window while the box shows")
        text = boxes[0]["text"]
        self.assertIsNotNone(text, "the box was not seen")
        self.assertTrue(text.startswith("Could not find the WebView2 Runtime."), text)
        self.assertIn("https://developer.microsoft.com/microsoft-edge/webview2/", text)
        self.assertIn("another user account", text)
        self.assertNotEqual(app.returncode, 0, "start-up ended with a failure status")
        self.assertFalse(os.path.exists(config), "nothing of the user's is written")


class Identity(unittest.TestCase):
    def test_the_executable_carries_its_version_icons_and_manifest(self):
        result, said = run_harness("identity", exe("src/platform/windows/app/kitbench.exe"))
        self.assertEqual(result.returncode, 0, result.stderr)
        found = next(event["value"] for event in said if event["event"] == "identity")
        self.assertEqual(found["ProductName"], "Kitbench")
        self.assertEqual(found["FileDescription"], "Kitbench")
        self.assertEqual(found["CompanyName"], "kitbench")
        version = project_version()
        self.assertEqual(found["FileVersion"], version + ".0")
        self.assertEqual(found["ProductVersion"], version + ".0")
        self.assertEqual(found["fixed"], [int(part) for part in version.split(".")] + [0])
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

    def install(self, root, version, value, library=None):
        """Puts the library (the stand-in, or the file `library`) where an install of `version`
        keeps it and records the install under `root` (HKEY_CURRENT_USER, or
        HKEY_LOCAL_MACHINE's 32-bit view), naming the folder through `value` (EBWebView, the
        version folder in a place of the installer's choice, or location)."""
        base = os.path.join(DESKTOP.env["WINEPREFIX"], "drive_c", "fake-webview2")
        folder = os.path.join(base, "Application", version, "EBWebView", "x64")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(library or exe("tests/windows/EmbeddedBrowserWebView.dll"),
                    os.path.join(folder, "EmbeddedBrowserWebView.dll"))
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
            # The updater's record names the version folder, the library lies below it.
            lines.append('"EBWebView"="C:\\\\fake-webview2\\\\Application\\\\%s"' % version)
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
        breaches = [line for line in lines if line.startswith("breach: ")]
        self.assertEqual(breaches, [], "the runtime's rules were kept")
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
            # Without Origin and Referer a fetch call is refused, and the page told to send its
            # calls as web messages; a foreign caller is refused without that hint.
            "bare call status=403 fallback=1",
            'message {"kitbenchReply":2,"status":200,"body":"{\\"name\\":\\"Kitbench\\",'
            '\\"version\\":\\"0.1.0\\",\\"identifier\\":\\"com.kitbench.app\\"}"}',
            'message {"kitbenchReply":3,"status":403,"body":"refused: operation '
            '\\"no.such.operation\\" is not in the permission grant"}',
            "picker shown",
            "picker answered status=200 type=application/json body=null",
            'message {"event":"clipboard-change","payload":"copied elsewhere"}',
            # Every handler was taken back before the view closed.
            "controller closed, live handlers 0",
        ]
        for line in expected:
            self.assertIn(line, lines)
        # The message from another document was neither answered nor run.
        self.assertFalse([line for line in lines if '"kitbenchReply":1' in line], lines)
        page = next(line for line in lines if line.startswith("get index "))
        self.assertTrue(page.startswith("get index status=200 type=text/html; charset=utf-8 "
                                        "body=<!doctype html>"), page)
        foreign = next(line for line in lines if line.startswith("foreign call "))
        self.assertTrue(foreign.startswith(
            "foreign call status=403 type=text/plain; charset=utf-8 body=refused: bridge "
            "calls are accepted only from"), foreign)
        self.assertTrue(foreign.endswith(" fallback=0"), foreign)
        # The bridge call ran the command: the order is in the settings file.
        self.assertEqual(self.settings_file()["toolOrder"], ["disk"])

    def test_serves_the_page_and_answers_its_calls_through_a_user_install(self):
        self.install("HKEY_CURRENT_USER", "120.0.2210.91", "EBWebView")
        self.check_page_session(*self.run_app())

    def test_finds_a_machine_wide_install_through_its_location(self):
        self.install("HKEY_LOCAL_MACHINE", "86.0.616.0", "location")
        self.check_page_session(*self.run_app())

    def box_text_of_a_start(self):
        """Starts kitbench.exe, presses OK in its error box; (the box's text, the exit status)."""
        watcher = harness_process("error-box")
        app = DESKTOP.run(["wine", exe("src/platform/windows/app/kitbench.exe")],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        report, _ = watcher.communicate(timeout=DEADLINE)
        texts = [event["text"] for event in announcements(report) if event["event"] == "error-box"]
        self.assertTrue(texts and texts[0], "the box was seen: %r" % report)
        return texts[0], app.returncode

    def test_a_removed_or_too_old_runtime_counts_as_missing(self):
        # 0.0.0.0 is what the updater leaves on removal; 86.0.616 is the oldest runtime whose
        # embedded browser offers the view's interfaces.
        for version in ("0.0.0.0", "86.0.615.99", "85.0.564.40"):
            with self.subTest(version=version):
                self.install("HKEY_CURRENT_USER", version, "EBWebView")
                text, status = self.box_text_of_a_start()
                self.assertTrue(text.startswith("Could not find the WebView2 Runtime."), text)
                self.assertNotEqual(status, 0)

    def test_a_runtime_that_cannot_be_loaded_is_reported_in_the_box(self):
        # A file that is no library where the runtime's library should be.
        broken = os.path.join(BUILD, "not-a-library.dll")
        with open(broken, "wb") as f:
            f.write(b"not a library")
        self.install("HKEY_CURRENT_USER", "120.0.2210.91", "EBWebView", library=broken)
        text, status = self.box_text_of_a_start()
        self.assertTrue(text.startswith(
            "The WebView2 Runtime was found but could not be started: cannot load "
            "C:\\fake-webview2\\Application\\120.0.2210.91\\EBWebView\\x64\\"
            "EmbeddedBrowserWebView.dll: "), text)
        self.assertNotEqual(status, 0)


def project_version():
    """The version set in CMakeLists.txt's project(), the one place it is written."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(kitbench VERSION ([0-9.]+)", f.read()).group(1)


class Version(unittest.TestCase):
    def test_the_executable_prints_the_project_version(self):
        result = DESKTOP.run(["wine", exe("src/platform/windows/app/kitbench.exe"), "--version"],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().replace("\r\n", "\n"),
                         "Kitbench %s\n" % project_version())


class Packages(unittest.TestCase):
    """The installer and the portable zip the build's `installer` target makes, installed,
    upgraded and removed under Wine."""

    UNINSTALL = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.kitbench.app"

    def setUp(self):
        self.version = project_version()
        self.setup = exe("kitbench-%s-setup.exe" % self.version)
        user = os.path.join(DESKTOP.env["WINEPREFIX"], "drive_c", "users",
                            os.path.basename(os.path.dirname(os.path.dirname(DESKTOP.roaming()))))
        self.local = os.path.join(user, "AppData", "Local")
        self.program = os.path.join(self.local, "Programs", "Kitbench")
        self.menu_entry = os.path.join(DESKTOP.roaming(), "Microsoft", "Windows", "Start Menu",
                                       "Programs", "Kitbench.lnk")
        self.data = os.path.join(DESKTOP.roaming(), "com.kitbench.app")
        self.addCleanup(self.remove_everything)
        self.remove_everything()

    def remove_everything(self):
        for path in (self.program, self.data):
            shutil.rmtree(path, ignore_errors=True)
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.menu_entry)
        DESKTOP.run(["wine", "reg", "delete", self.UNINSTALL, "/f"], stdin=subprocess.DEVNULL,
                    capture_output=True, timeout=DEADLINE)

    def run_silently(self, program, *args):
        result = DESKTOP.run(["wine", program, "/S", *args], stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The uninstaller copies itself and returns before that copy ends.
        DESKTOP.run(["wineserver", "-w"], timeout=DEADLINE)

    def uninstall_entry(self):
        """The Apps & features entry's values, or None when there is none."""
        result = DESKTOP.run(["wine", "reg", "query", self.UNINSTALL], stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=DEADLINE)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def build_installer(self, version, name):
        """An installer of the same program under another version number."""
        out = os.path.join(BUILD, name)
        result = subprocess.run(
            ["makensis", "-V2", "-DVERSION=" + version,
             "-DEXE=" + exe("src/platform/windows/app/kitbench.exe"),
             "-DICON=" + exe("src/platform/windows/app/kitbench.ico"), "-DOUTFILE=" + out,
             os.path.join(os.path.dirname(__file__), "..", "..", "resources", "windows",
                          "installer.nsi")], capture_output=True, text=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.addCleanup(os.remove, out)
        return out

    def test_the_portable_zip_holds_the_executable_and_a_read_me(self):
        with zipfile.ZipFile(exe("kitbench-%s-portable.zip" % self.version)) as archive:
            self.assertEqual(sorted(archive.namelist()), ["README.txt", "kitbench.exe"])
            with open(exe("src/platform/windows/app/kitbench.exe"), "rb") as f:
                self.assertEqual(archive.read("kitbench.exe"), f.read())
            readme = archive.read("README.txt").decode("utf-8")
        self.assertIn("%APPDATA%\\com.kitbench.app", readme)
        self.assertIn("https://developer.microsoft.com/microsoft-edge/webview2/", readme)

    def test_installs_for_the_user_and_uninstalls_without_a_trace(self):
        self.run_silently(self.setup)
        installed = os.path.join(self.program, "kitbench.exe")
        with open(installed, "rb") as a, open(exe("src/platform/windows/app/kitbench.exe"),
                                              "rb") as b:
            self.assertEqual(a.read(), b.read(), "the built executable is what is installed")

        result, said = run_harness("shortcut", self.menu_entry)
        link = next((event for event in said if event["event"] == "shortcut"), None)
        self.assertIsNotNone(link, result.stderr)
        folder = "C:\\users\\%s\\AppData\\Local\\Programs\\Kitbench" % os.path.basename(
            os.path.dirname(os.path.dirname(DESKTOP.roaming())))
        self.assertEqual(link["target"].lower(), (folder + "\\kitbench.exe").lower())
        self.assertEqual((link["icon"].lower(), link["index"]),
                         ((folder + "\\kitbench.exe").lower(), 0))

        entry = self.uninstall_entry()
        self.assertIsNotNone(entry, "no Apps & features entry")
        self.assertEqual(entry["DisplayName"], "Kitbench")
        self.assertEqual(entry["DisplayVersion"], self.version)
        self.assertEqual(entry["Publisher"], "kitbench")
        self.assertEqual(entry["DisplayIcon"], folder + "\\kitbench.exe,0")
        self.assertEqual(entry["InstallLocation"], folder)
        self.assertEqual(entry["UninstallString"], '"%s\\uninstall.exe"' % folder)
        size_kb = int(entry["EstimatedSize"], 16)
        self.assertGreaterEqual(size_kb, os.path.getsize(installed) // 1024)

        # With no runtime in this prefix, the installed program shows the missing-runtime box.
        watcher = harness_process("error-box")
        DESKTOP.run(["wine", installed], stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=DEADLINE)
        report, _ = watcher.communicate(timeout=DEADLINE)
        texts = [event["text"] for event in announcements(report) if event["event"] == "error-box"]
        self.assertTrue(texts and (texts[0] or "").startswith(
            "Could not find the WebView2 Runtime."), "the box was seen: %r" % report)

        os.makedirs(self.data, exist_ok=True)
        settings = os.path.join(self.data, "settings.json")
        with open(settings, "w", encoding="utf-8") as f:
            f.write('{"toolOrder":["sql"]}')
        self.run_silently(os.path.join(self.program, "uninstall.exe"))
        self.assertFalse(os.path.exists(self.program), os.listdir(self.program)
                         if os.path.isdir(self.program) else "")
        self.assertFalse(os.path.exists(self.menu_entry))
        self.assertIsNone(self.uninstall_entry())
        # The user's data stays unless asked for (a silent uninstall does not ask).
        self.assertTrue(os.path.isfile(settings))

    RUNTIME_CLIENT = (r"HKCU\Software\Microsoft\EdgeUpdate\Clients"
                      r"\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")

    def test_without_a_usable_runtime_the_installer_says_how_to_get_it_and_still_installs(self):
        # None registered, and one older than the program can use.
        for version in (None, "85.0.564.40"):
            with self.subTest(version=version):
                self.remove_everything()
                if version:
                    DESKTOP.run(["wine", "reg", "add", self.RUNTIME_CLIENT, "/v", "pv", "/d",
                                 version, "/f"], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=DEADLINE)
                    self.addCleanup(DESKTOP.run, ["wine", "reg", "delete", self.RUNTIME_CLIENT,
                                                  "/f"], stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=DEADLINE)
                watcher = harness_process("error-box", "Kitbench Setup")
                result = DESKTOP.run(["wine", self.setup], stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=DEADLINE)
                report, _ = watcher.communicate(timeout=DEADLINE)
                self.assertEqual(result.returncode, 0, result.stderr)
                texts = [event["text"] for event in announcements(report)
                         if event["event"] == "error-box"]
                self.assertTrue(texts and texts[0], "the installer's notice was seen: %r" % report)
                self.assertTrue(texts[0].startswith(
                    "The Microsoft Edge WebView2 Runtime is not installed (or is older than "
                    "86.0.616)."), texts[0])
                self.assertIn("https://developer.microsoft.com/microsoft-edge/webview2/", texts[0])
                DESKTOP.run(["wineserver", "-w"], timeout=DEADLINE)
                self.assertTrue(os.path.isfile(os.path.join(self.program, "kitbench.exe")))
                self.assertEqual(self.uninstall_entry()["DisplayVersion"], self.version)

    def test_a_newer_version_upgrades_in_place_and_keeps_the_settings(self):
        older = self.build_installer("0.0.9", "kitbench-0.0.9-setup.exe")
        self.run_silently(older)
        self.assertEqual(self.uninstall_entry()["DisplayVersion"], "0.0.9")
        os.makedirs(self.data, exist_ok=True)
        settings = os.path.join(self.data, "settings.json")
        with open(settings, "w", encoding="utf-8") as f:
            f.write('{"toolOrder":["sql"]}')

        self.run_silently(self.setup)
        self.assertEqual(self.uninstall_entry()["DisplayVersion"], self.version)
        self.assertEqual(sorted(os.listdir(self.program)), ["kitbench.exe", "uninstall.exe"])
        with open(settings, encoding="utf-8") as f:
            self.assertEqual(f.read(), '{"toolOrder":["sql"]}')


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
        self.assertEqual((window["visible"], window["iconic"]), (True, False))
        self.assertEqual(window["client"], [1160, 780])
        self.assertEqual(window["min"], [720, 560])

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
        picking = app.start("invoke", op="dialog.pickFolder", args={"startFolder": "C:\\windows"})
        app.ask("dialog", button="cancel")  # an error answer when no picker opened
        self.assertEqual(app.answer(picking, "the cancelled picker", DEADLINE),
                         {"status": 200, "body": None})
        # The window goes on answering afterwards.
        self.assertEqual(app.invoke("app.info"),
                         (200, {"name": "Kitbench", "version": "0.1.0",
                                "identifier": "com.kitbench.app"}))

    def test_a_second_launch_brings_the_first_window_forward(self):
        first = self.start()
        first.ask("tray-click", button="left")
        wait_for(lambda: not first.window()["visible"], DEADLINE, "the window to hide")
        second, said = run_harness("run")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertNotIn("running", [event["event"] for event in said],
                         "the second launch ran a set-up of its own")
        window = wait_for(lambda: (lambda w: w if w["visible"] else None)(first.window()),
                          DEADLINE, "the first window to come forward")
        self.assertIs(window["foreground"], True)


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
        self.assertIs(app.window()["foreground"], True)
        DESKTOP.x("xdotool", "key", "--clearmodifiers", "alt+shift+s")
        wait_for(lambda: not app.window()["visible"], DEADLINE,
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
        app.ask("copy", text="从应用复制 ✓")  # an error answer when it could not be set
        wait_for(lambda: DESKTOP.clipboard_text() == "从应用复制 ✓", DEADLINE,
                 "the app's copy on the X clipboard")
        # The watcher sees the app's own copy like any other.
        self.assertEqual(app.event("clipboard-change"), "从应用复制 ✓")


    def test_a_copy_marked_as_secret_never_reaches_the_page(self):
        app = self.start()
        app.ask("copy", text="hunter2 秘密", secret=True)
        # Wine hands the marks on to X11 as targets of their own; the X clipboard shows the text.
        wait_for(lambda: DESKTOP.clipboard_text() == "hunter2 秘密", DEADLINE,
                 "the marked copy on the clipboard")
        # The watcher has seen the mark once the view's capture button would be refused.
        wait_for(lambda: app.invoke("clipboard.current") == (200, {"kind": "secret"}), DEADLINE,
                 "the watcher to report the marked copy as secret")
        app.ask("copy", text="after the secret")
        # The next event is the copy after the secret: the secret was never sent.
        self.assertEqual(app.event("clipboard-change"), "after the secret")
        self.assertEqual(app.invoke("clipboard.current"),
                         (200, {"kind": "text", "text": "after the secret"}))


class DiskTrash(AppTest):
    def test_a_scanned_file_and_folder_go_to_the_recycle_bin_or_stay_where_they_were(self):
        tree = os.path.join(DESKTOP.env["WINEPREFIX"], "drive_c", "kitbench-trash-test")
        shutil.rmtree(tree, ignore_errors=True)
        os.makedirs(os.path.join(tree, "old"))
        for path, size in (("big.bin", 5000), (os.path.join("old", "a.txt"), 100), ("keep", 7)):
            with open(os.path.join(tree, path), "wb") as out:
                out.write(b"x" * size)
        self.cleanups.append(lambda: shutil.rmtree(tree, ignore_errors=True))
        app = self.start()
        status, scanned = app.invoke("scan_directory", {"path": "C:\\kitbench-trash-test"})
        self.assertEqual(status, 200, scanned)
        self.assertEqual(scanned["size"], 5107)
        for name in ("big.bin", "old"):
            status, answer = app.invoke("trash_item",
                                        {"root": "C:\\kitbench-trash-test", "names": [name]})
            print("# trash %s under Wine: %d %r" % (name, status, answer))
            if status == 200:
                self.assertFalse(os.path.exists(os.path.join(tree, name)), "%s left" % name)
            else:
                # Where Wine's shell has no bin for the drive, the move is refused whole.
                self.assertTrue(os.path.exists(os.path.join(tree, name)), answer)
        self.assertTrue(os.path.exists(os.path.join(tree, "keep")))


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
        self.assertEqual(app.ask("tray"), {"icon": True})
        self.click_tray_icon(1)
        wait_for(lambda: not app.window()["visible"], DEADLINE, "a left click to hide")
        self.click_tray_icon(1)
        window = wait_for(lambda: (lambda w: w if w["visible"] else None)(app.window()),
                          DEADLINE, "a left click to show")
        self.assertIs(window["foreground"], True)

    def test_a_left_click_restores_a_minimised_window_rather_than_hiding_it(self):
        app = self.start()
        self.assertEqual(app.invoke("window.minimize"), (200, None))
        wait_for(lambda: app.window()["iconic"], DEADLINE, "the window to be minimised")
        self.click_tray_icon(1)
        window = wait_for(
            lambda: (lambda w: w if w["visible"] and not w["iconic"] else None)(app.window()),
            DEADLINE, "one left click to restore the minimised window")
        self.assertIs(window["foreground"], True)

    def test_the_right_button_menu_toggles_and_quits(self):
        app = self.start()
        self.click_tray_icon(3)
        items = app.ask("menu")
        self.assertEqual([item["text"] for item in items or []],
                         [TOGGLE_LABEL, PAUSE_LABEL, QUIT_LABEL], "the open menu: %r" % items)
        DESKTOP.x("xdotool", "mousemove", *map(str, items[0]["at"]), "click", "1")
        wait_for(lambda: not app.window()["visible"], DEADLINE, "the menu's toggle to hide")

        self.click_tray_icon(3)
        items = app.ask("menu")
        self.assertEqual(len(items or []), 3, "the menu open again: %r" % items)
        DESKTOP.x("xdotool", "mousemove", *map(str, items[2]["at"]), "click", "1")
        self.assertEqual(app.exit_status(), 0)

    def test_closing_hides_to_the_tray_when_chosen(self):
        app = self.start({"shortcut": "alt+shift+s", "dbPath": None, "toolOrder": [],
                          "closeAction": "tray"})
        self.assertEqual(app.ask("tray"), {"icon": True})
        self.assertEqual(app.invoke("tray.shown"), (200, True))
        self.assertEqual(app.invoke("window.close"), (200, None))
        wait_for(lambda: not app.window()["visible"], DEADLINE, "the close to hide the window")
        self.click_tray_icon(1)
        wait_for(lambda: app.window()["visible"], DEADLINE, "the tray to show it again")
        # Chosen otherwise, the close ends the app as ever.
        self.assertEqual(app.invoke("set_close_action", {"action": "quit"}), (200, None))
        self.assertEqual(app.invoke("window.close"), (200, None))
        self.assertEqual(app.exit_status(), 0)

    def test_start_at_login_is_the_run_key_value(self):
        # The prefix outlives a run: a value left by an earlier one goes first.
        DESKTOP.run(["wine", "reg", "delete", RUN_KEY, "/v", "Kitbench", "/f"],
                    capture_output=True, timeout=DEADLINE)
        app = self.start()

        def run_value():
            result = DESKTOP.run(["wine", "reg", "query", RUN_KEY, "/v", "Kitbench"],
                                 capture_output=True, timeout=DEADLINE)
            if result.returncode != 0:
                return None
            line = next((line for line in result.stdout.decode(errors="replace").splitlines()
                         if "Kitbench" in line and "REG_SZ" in line), "")
            return line.split("REG_SZ", 1)[1].strip()

        self.assertEqual(app.invoke("autostart.get"), (200, False))
        self.assertEqual(app.invoke("autostart.set", {"enabled": True}), (200, None))
        value = run_value() or ""
        self.assertTrue(value.startswith('"') and value.endswith(
            'kitbench_windows_harness.exe" --hidden'), "the Run value: %r" % value)
        self.assertEqual(app.invoke("autostart.get"), (200, True))
        self.assertEqual(app.invoke("autostart.set", {"enabled": False}), (200, None))
        self.assertIsNone(run_value(), "the value is gone")
        self.assertEqual(app.invoke("autostart.get"), (200, False))

    def test_the_icon_comes_back_when_the_shell_restarts(self):
        app = self.start()
        app.ask("tray-forget")  # an error answer when the shell kept the icon
        self.assertEqual(app.ask("tray"), {"icon": False})
        app.ask("taskbar-created")
        wait_for(lambda: app.ask("tray") == {"icon": True}, DEADLINE,
                 "the icon to be added again")


@contextlib.contextmanager
def on_private_display(build):
    """The build under test, and a private X server with the Wine prefix for the run."""
    global BUILD
    BUILD = os.path.abspath(build)
    try:
        DESKTOP.start()
        yield
    finally:
        DESKTOP.stop()


if __name__ == "__main__":
    sys.exit(suite_main(globals(), "windows host", on_private_display))
