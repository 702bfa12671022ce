#!/usr/bin/env python3
"""Desktop tests of the global shortcut, the tray icon and the clipboard watcher: the real
application (through the desktop harness) under Xvfb with its own session bus.

usage: host_extras_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_session import App, GrabProbe, Session, X  # noqa: E402
from suite import run_suite  # noqa: E402

SHIFT, CONTROL, MOD1 = 1, 4, 8
WINDOW_TITLE = "Kitbench 开发工具箱"
BUILD = ""


def harness():
    return os.path.join(BUILD, "tests", "desktop", "kitbench_desktop_harness")


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for(predicate, timeout=3.0, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Desk:
    """One session with the app running in it."""

    def __init__(self, settings=None, before_start=None):
        self.session = Session()
        try:
            self.x = X(self.session.env["DISPLAY"])
            if settings is not None:
                self.session.write_settings(settings)
            if before_start:
                before_start(self)
            self.app = App(self.session, harness())
            out = self.session.run(["xdotool", "search", "--name", "^" + WINDOW_TITLE + "$"])
            self.window = int(out.stdout.split()[0])
        except BaseException:
            self.session.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.session.close()

    def visible(self):
        return self.x.viewable(self.window)

    def key(self, combination):
        self.session.run(["xdotool", "key", combination])

    def press_toggles(self, combination):
        """True when pressing the combination flips the window's visibility."""
        before = self.visible()
        self.key(combination)
        return wait_for(lambda: self.visible() != before, timeout=2.0)

    def invoke(self, op, args=None):
        return self.app.invoke(op, args)


# ---- global shortcut -------------------------------------------------------------------------

def test_configured_shortcut_toggles_and_holding_toggles_once():
    with Desk() as desk:
        expect(desk.visible(), "the window starts visible")
        expect(desk.press_toggles("alt+shift+s"), "the default combination hides the window")
        expect(not desk.visible(), "hidden after one press")
        expect(desk.press_toggles("alt+shift+s"), "the next press shows it again")
        expect(desk.visible(), "shown after the second press")
        # Held for well over the auto-repeat delay: one toggle, and the release does nothing.
        desk.session.run(["xdotool", "keydown", "alt+shift+s"])
        time.sleep(1.6)
        desk.session.run(["xdotool", "keyup", "alt+shift+s"])
        time.sleep(0.5)
        expect(not desk.visible(), "holding the keys toggled exactly once")
        expect(desk.press_toggles("alt+shift+s"), "a fresh press after the hold toggles again")


def test_taken_combination_falls_back_and_keeps_the_record():
    holder = {}

    def grab_first(desk):
        holder["x"] = X(desk.session.env["DISPLAY"])
        holder["x"].grab(MOD1 | SHIFT, "s")

    with Desk(settings={"shortcut": "alt+shift+s"}, before_start=grab_first) as desk:
        expect(desk.invoke("get_settings")["ok"]["shortcut"] == "alt+shift+s",
               "get_settings still reports the configured combination")
        expect(desk.press_toggles("alt+shift+space"), "the fallback combination toggles")
        expect(not desk.press_toggles("alt+shift+s"), "the taken combination stays the other's")
        expect(not any("全局快捷键注册失败" in line for line in desk.app.stderr),
               "a successful fallback is silent")
        # The unregistration then aims at alt+shift+s, which was never registered: both the
        # fallback and the new combination work until the process ends.
        expect(desk.invoke("set_shortcut", {"shortcut": "ctrl+alt+k"}) == {"ok": None},
               "a new combination after a fallback is accepted")
        expect(desk.press_toggles("ctrl+alt+k"), "the new combination toggles")
        expect(desk.press_toggles("alt+shift+space"), "the fallback still toggles")
        expect(desk.session.read_settings()["shortcut"] == "ctrl+alt+k", "the file names it")


def test_both_combinations_taken_reports_and_starts_anyway():
    holder = {}

    def grab_both(desk):
        holder["x"] = X(desk.session.env["DISPLAY"])
        holder["x"].grab(MOD1 | SHIFT, "s")
        holder["x"].grab(MOD1 | SHIFT, "space")

    with Desk(before_start=grab_both) as desk:
        expect(wait_for(lambda: any(desk.app.stderr), 3), "a message on stderr")
        expect("全局快捷键注册失败：配置值与降级组合均不可用: HotKey already registered: "
               "Alt+Shift+Space" in "".join(desk.app.stderr), "".join(desk.app.stderr))
        expect(desk.invoke("get_settings")["ok"]["shortcut"] == "alt+shift+s",
               "the app runs and answers commands")


def test_set_shortcut_through_the_page():
    with Desk() as desk:
        probe = GrabProbe(desk.session.env["DISPLAY"])
        expect(desk.invoke("set_shortcut", {"shortcut": "Ctrl + Alt + K"}) == {"ok": None},
               "a new combination is accepted")
        expect(desk.session.read_settings()["shortcut"] == "Ctrl + Alt + K",
               "the file keeps the text exactly as sent")
        expect(desk.press_toggles("ctrl+alt+k"), "the new combination works at once")
        expect(desk.press_toggles("ctrl+alt+k"), "and again")
        expect(probe.is_free(MOD1 | SHIFT, "s"), "the old combination was released")

        other = X(desk.session.env["DISPLAY"])
        other.grab(CONTROL | SHIFT, "j")
        failures = {
            "ctrl+shift+j": "快捷键注册失败（可能被其他程序占用）：HotKey already registered: "
                            "Ctrl+Shift+J",
            "alt+shift": "快捷键注册失败（可能被其他程序占用）：Invalid hotkey format: "
                         "\"alt+shift\", an hotkey should have the modifiers first and only one "
                         "main key, for example: \"Shift + Alt + K\"",
            " f5": "快捷键注册失败（可能被其他程序占用）：Couldn't recognize \" f5\" as a valid "
                   "key for hotkey, if you feel like it should be, please report this key",
            "ctrl+alt+k": None,  # the same combination in another spelling: already held
        }
        for shortcut, message in failures.items():
            answer = desk.invoke("set_shortcut", {"shortcut": shortcut})
            expect("error" in answer, "%r is refused: %r" % (shortcut, answer))
            if message:
                expect(answer["error"] == message, "%r: %r" % (shortcut, answer["error"]))
            else:
                expect("HotKey already registered: Ctrl+Alt+K" in answer["error"], answer["error"])
        x = desk.x
        if x.lib.XKeysymToKeycode(x.display, x.lib.XStringToKeysym(b"F24")) == 0:
            # A known key name that this keyboard has no key for (Xvfb's stops at F12).
            answer = desk.invoke("set_shortcut", {"shortcut": "ctrl+f24"})
            expect(answer == {"error": "快捷键注册失败（可能被其他程序占用）：Unable to register "
                                       "hotkey: Unknown VKCode for f24"}, answer)
        expect(desk.session.read_settings()["shortcut"] == "Ctrl + Alt + K",
               "failures leave the file alone")
        expect(desk.press_toggles("ctrl+alt+k"), "the old combination keeps working")
        expect(desk.invoke("set_shortcut", {"shortcut": "f5"}) == {"ok": None}, "f5 alone")
        expect(desk.press_toggles("F5"), "F5 without modifiers toggles")
        expect(probe.is_free(CONTROL | MOD1, "k"), "Ctrl+Alt+K was released")


# ---- tray ------------------------------------------------------------------------------------

def start_trayer(desk):
    desk.session.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                        "--height", "32", "--expand", "false", "--SetDockType", "false"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.8)


def tray_icon_window(desk):
    found = {}

    def embedded():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "main-tray"],
                             env=desk.session.env, capture_output=True, text=True).stdout.split()
        if out:
            found["id"] = out[0]
        return bool(out)

    expect(wait_for(embedded, 5), "the icon is embedded in the XEmbed tray")
    return found["id"]


def click(desk, window, button):
    desk.session.run(["xdotool", "mousemove", "--window", window, "12", "12", "click", str(button)])


def popup_menus(desk):
    out = desk.session.run(["xwininfo", "-root", "-children"]).stdout
    return [line for line in out.splitlines() if "(has no name)" in line]


def test_xembed_tray_toggles_and_its_menu_quits():
    with Desk(before_start=start_trayer) as desk:
        icon = tray_icon_window(desk)
        click(desk, icon, 1)
        expect(wait_for(lambda: not desk.visible()), "a left click hides the window")
        click(desk, icon, 1)
        expect(wait_for(desk.visible), "the next left click shows it")
        before = desk.x
        click(desk, icon, 3)
        time.sleep(0.5)
        expect(desk.visible(), "a right click does not toggle")
        desk.key("Down")
        desk.key("Return")  # the first item: show / hide
        expect(wait_for(lambda: not desk.visible()), "the first menu item hides a visible window")
        click(desk, icon, 3)
        time.sleep(0.5)
        desk.key("Down")
        desk.key("Down")
        desk.key("Return")  # the second item: quit
        expect(desk.app.wait_exit(10) == 0, "quitting from the tray exits with code 0")
        expect(wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--classname", "main-tray"], env=desk.session.env,
            capture_output=True).returncode != 0, 3), "the icon is gone")
        probe = GrabProbe(desk.session.env["DISPLAY"])
        expect(probe.is_free(MOD1 | SHIFT, "s"), "the shortcut is no longer held after quitting")
        del before


def gdbus(desk, *args):
    return desk.session.run(["gdbus", "call", "--session", *args]).stdout.decode().strip()


def test_status_notifier_item_tooltip_menu_activate_and_quit():
    watcher = {}

    def start_watcher(desk):
        proc = desk.session.spawn([os.path.join(BUILD, "tests", "desktop", "kitbench_sni_watcher")],
                                  stdout=subprocess.PIPE, text=True)
        expect(proc.stdout.readline().strip() == "ready", "the watcher owns its name")
        watcher["proc"] = proc

    with Desk(before_start=start_watcher) as desk:
        line = watcher["proc"].stdout.readline().split()
        expect(line[:1] == ["item"], "the app registered an item: %r" % line)
        service = line[2]
        item = ["--dest", service, "--object-path", "/StatusNotifierItem"]

        def prop(name):
            return gdbus(desk, *item, "--method", "org.freedesktop.DBus.Properties.Get",
                         "org.kde.StatusNotifierItem", name)

        expect(prop("Id") == "(<'main-tray'>,)", prop("Id"))
        expect(prop("ItemIsMenu") == "(<false>,)", prop("ItemIsMenu"))
        expect("'Kitbench 开发工具箱'" in prop("ToolTip"), prop("ToolTip"))
        expect(prop("Menu") == "(<objectpath '/MenuBar'>,)", prop("Menu"))
        expect("[(16, 16, [byte" in prop("IconPixmap"), "the icon is offered in its sizes")

        menu = ["--dest", service, "--object-path", "/MenuBar"]
        layout = gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]")
        labels = [part.split("'")[0] for part in layout.split("'label': <'")[1:]]
        expect(labels == ["显示 / 隐藏主窗口", "退出 Kitbench"], "exactly two items: %r" % labels)
        expect("separator" not in layout and "shortcut" not in layout, layout)

        gdbus(desk, *item, "--method", "org.kde.StatusNotifierItem.Activate", "0", "0")
        expect(wait_for(lambda: not desk.visible()), "Activate (a left click) hides the window")
        gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.Event", "1", "clicked", "<0>", "0")
        expect(wait_for(desk.visible), "the show / hide item shows it again")
        gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.Event", "2", "clicked", "<0>", "0")
        expect(desk.app.wait_exit(10) == 0, "the quit item exits with code 0")
        owners = gdbus(desk, "--dest", "org.freedesktop.DBus", "--object-path",
                       "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                       service)
        expect(owners == "(false,)", "the item is gone from the bus")


# ---- clipboard -------------------------------------------------------------------------------

LISTEN = ("window.__clips = []; "
          "await window.__KITBENCH__.listen('clipboard-change', p => window.__clips.push(p)); "
          "return true")


def copy(desk, data, target=None):
    argv = ["xclip", "-selection", "clipboard", "-i"]
    if target:
        argv += ["-t", target]
    proc = subprocess.Popen(argv, env=desk.session.env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc.communicate(data)
    time.sleep(1.4)  # two polls


def clips(desk):
    return desk.app.eval("return window.__clips")


def big_text_script(size):
    return ("let parts = [], n = 0, total = 0; "
            "while (total < %d) { const line = 'line ' + String(n++).padStart(8, '0') + "
            "' 剪贴板 clipboard text\\n'; parts.push(line); total += new Blob([line]).size; } "
            "return parts.join('');" % size)


def big_text(size):
    lines, total, n = [], 0, 0
    while total < size:
        line = "line %08d 剪贴板 clipboard text\n" % n
        n += 1
        lines.append(line)
        total += len(line.encode())
    return "".join(lines)


def test_clipboard_texts_reach_the_page():
    png = subprocess.run(["convert", "-size", "4x4", "xc:red", "png:-"], capture_output=True,
                         check=True).stdout
    with Desk() as desk:
        desk.app.eval(LISTEN)
        copy(desk, b"abc")
        copy(desk, b"abc")
        expect(clips(desk) == ["abc"], "abc twice is one event: %r" % clips(desk))
        copy(desk, b"def")
        copy(desk, b"abc")
        expect(clips(desk) == ["abc", "def", "abc"], "abc, def, abc: %r" % clips(desk))
        copy(desk, b"  ")
        expect(len(clips(desk)) == 3, "a blank text is not sent")
        copy(desk, b"abc")
        expect(clips(desk)[3:] == ["abc"], "the blank text replaced the remembered one")
        copy(desk, png, target="image/png")
        copy(desk, b"abc")
        expect(len(clips(desk)) == 4, "an image sends nothing and changes nothing")
        copy(desk, "  中文 ✓\r\n".encode())
        copy(desk, b"head\x00tail")
        expect(clips(desk)[4:] == ["  中文 ✓\r\n", "head"],
               "texts kept exactly, cut at a NUL: %r" % clips(desk)[4:])

        size = 8 * 1024 * 1024
        copy(desk, big_text(size).encode())
        time.sleep(1.0)
        result = desk.app.eval(
            "const expected = (() => {" + big_text_script(size) + "})(); "
            "const got = window.__clips.slice(6); "
            "return {count: got.length, intact: got.length === 1 && got[0] === expected, "
            "length: got.length ? got[0].length : 0}", timeout=60)
        expect(result["count"] == 1 and result["intact"], "one intact 8 MB event: %r" % result)


def test_the_text_present_at_start_up_is_remembered():
    with Desk(before_start=lambda desk: copy(desk, b"there before the app")) as desk:
        desk.app.eval(LISTEN)
        copy(desk, b"there before the app")
        expect(clips(desk) == [], "the start-up text was read in the first poll: %r" % clips(desk))
        copy(desk, b"new")
        expect(clips(desk) == ["new"], "later texts arrive: %r" % clips(desk))


def test_a_copy_made_by_the_page_is_seen():
    with Desk() as desk:
        desk.app.eval(LISTEN)
        desk.app.eval(
            "const b = document.createElement('button'); b.textContent = 'copy'; "
            "b.style.cssText = 'position:fixed;left:40px;top:40px;width:200px;height:80px;"
            "z-index:2147483647'; "
            "let n = 0; b.onclick = () => navigator.clipboard"
            ".writeText(['由页面复制 page copy', 'second page copy'][n++])"
            ".catch(e => { window.__copyError = String(e); }); "
            "document.body.appendChild(b); return true")
        desk.session.run(["xdotool", "mousemove", "--window", str(desk.window), "100", "70",
                          "click", "1"])
        expect(wait_for(lambda: clips(desk) == ["由页面复制 page copy"], 5),
               "the page's own copy arrives: %r %r" % (
                   clips(desk), desk.app.eval("return window.__copyError || null")))
        # The same owner window again, with new content: still seen.
        desk.session.run(["xdotool", "mousemove", "--window", str(desk.window), "100", "70",
                          "click", "1"])
        expect(wait_for(lambda: clips(desk)[1:] == ["second page copy"], 5),
               "a second copy by the page arrives: %r" % clips(desk))
        copy(desk, b"xyz")
        expect(clips(desk)[-1:] == ["xyz"], "and the watcher goes on after it")


def main():
    global BUILD
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    BUILD = os.path.abspath(sys.argv[1])
    return run_suite(globals(), "desktop (shortcut, tray, clipboard)",
                     [part for part in sys.argv[2:] if part])


if __name__ == "__main__":
    sys.exit(main())
