#!/usr/bin/env python3
"""Desktop tests of the global shortcut, the tray icon and the clipboard watcher: the real
application (through the desktop harness) in a private desktop, each test with a fresh home.

usage: host_extras_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import hashlib
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
import harness  # noqa: E402
from harness import (TITLE, Desk, Home, Lines, Process, close_window, copy,  # noqa: E402
                     expect, offer_clipboard, start_trayer, stays, tray_icons, wait_for,
                     wait_read)
from harness import suite_main  # noqa: E402
from kit.x11 import CONTROL, MOD1, SHIFT, window_types  # noqa: E402


# ---- global shortcut -------------------------------------------------------------------------

def test_configured_shortcut_toggles_and_holding_toggles_once():
    with Desk() as desk:
        expect(desk.visible(), "the window starts visible")
        desk.press_toggles("alt+shift+s", "the default combination")
        desk.press_toggles("alt+shift+s", "the next press")
        # Held for well over the auto-repeat delay: one toggle, and the release does nothing.
        desk.home.run(["xdotool", "keydown", "alt+shift+s"])
        try:
            wait_for(lambda: not desk.visible(), 30, "the held combination to hide the window")
            stays(lambda: not desk.visible(), 1.6, "hidden while the keys are held")
        finally:
            desk.home.run(["xdotool", "keyup", "alt+shift+s"])
        stays(lambda: not desk.visible(), 0.5, "still hidden after the keys are released")
        desk.press_toggles("alt+shift+s", "a fresh press after the hold")


def test_the_shortcut_restores_a_minimised_window_rather_than_hiding_it():
    with Desk() as desk:
        # A window manager, for a minimise to mean something.
        desk.home.spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        wait_for(lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=desk.home.env,
            capture_output=True).stdout, 30, "the window manager to start")
        for attempt in range(2):
            desk.app.ok("window.minimize")
            wait_for(lambda: not desk.visible(), 30, "the title bar's button to minimise")
            desk.press_toggles("alt+shift+s", "one press after a minimise (try %d)" % attempt)
        # Shown and not minimised, the next press hides it as before.
        desk.press_toggles("alt+shift+s", "the next press")
        # This desktop minimises: the button's tooltip says nothing more.
        expect(desk.app.js("return document.getElementById('winMin').title") == "最小化",
               "the minimise button's tooltip on X11")


def grab(*combinations):
    """A `before_start` for Desk: another program holds these combinations."""
    def hold(desk):
        other = desk.home.x_client()
        for modifiers, key in combinations:
            expect(other.grab(modifiers, key), "the other program holds %s" % key)
    return hold


def test_taken_combination_falls_back_and_keeps_the_record():
    with Desk(settings={"shortcut": "alt+shift+s"}, before_start=grab((MOD1 | SHIFT, "s"))) as desk:
        expect(desk.app.ok("get_settings")["shortcut"] == "alt+shift+s",
               "get_settings still reports the configured combination")
        desk.press_toggles("alt+shift+space", "the fallback combination")
        desk.press_leaves_alone("alt+shift+s", "the taken combination stays the other's")
        expect("全局快捷键注册失败" not in desk.app.stderr(), "a successful fallback is silent")
        # The unregistration then aims at alt+shift+s, which was never registered: both the
        # fallback and the new combination work until the process ends.
        expect(desk.app.invoke("set_shortcut", {"shortcut": "ctrl+alt+k"}) == {"ok": None},
               "a new combination after a fallback is accepted")
        desk.press_toggles("ctrl+alt+k", "the new combination")
        desk.press_toggles("alt+shift+space", "the fallback, still")
        expect(desk.home.read_settings()["shortcut"] == "ctrl+alt+k", "the file names it")


def test_both_combinations_taken_reports_and_starts_anyway():
    message = ("全局快捷键注册失败：配置值与降级组合均不可用: HotKey already registered: "
               "Alt+Shift+Space")
    with Desk(before_start=grab((MOD1 | SHIFT, "s"), (MOD1 | SHIFT, "space"))) as desk:
        wait_for(lambda: message in desk.app.stderr(), 30,
                 lambda: "the message on stderr, which holds %r" % desk.app.stderr())
        expect(desk.app.ok("get_settings")["shortcut"] == "alt+shift+s",
               "the app runs and answers commands")


SET_SHORTCUT_FAILURES = {
    "ctrl+shift+j": "快捷键注册失败（可能被其他程序占用）：HotKey already registered: Ctrl+Shift+J",
    "alt+shift": "快捷键注册失败（可能被其他程序占用）：Invalid hotkey format: \"alt+shift\", an "
                 "hotkey should have the modifiers first and only one main key, for example: "
                 "\"Shift + Alt + K\"",
    " f5": "快捷键注册失败（可能被其他程序占用）：Couldn't recognize \" f5\" as a valid key for "
           "hotkey, if you feel like it should be, please report this key",
    "ctrl+alt+k": None,  # the same combination in another spelling: already held
}


def test_set_shortcut_through_the_page():
    with Desk() as desk:
        probe = desk.home.x_client()
        expect(desk.app.invoke("set_shortcut", {"shortcut": "Ctrl + Alt + K"}) == {"ok": None},
               "a new combination is accepted")
        expect(desk.home.read_settings()["shortcut"] == "Ctrl + Alt + K",
               "the file keeps the text exactly as sent")
        desk.press_toggles("ctrl+alt+k", "the new combination, at once")
        desk.press_toggles("ctrl+alt+k", "the new combination, again")
        expect(probe.is_free(MOD1 | SHIFT, "s"), "the old combination was released")

        expect(desk.home.x_client().grab(CONTROL | SHIFT, "j"), "another program holds ctrl+shift+j")
        for shortcut, message in SET_SHORTCUT_FAILURES.items():
            answer = desk.app.invoke("set_shortcut", {"shortcut": shortcut})
            expect("error" in answer, "%r is refused: %r" % (shortcut, answer))
            if message:
                expect(answer["error"] == message, "%r: %r" % (shortcut, answer["error"]))
            else:
                expect("HotKey already registered: Ctrl+Alt+K" in answer["error"], answer["error"])
        if desk.x.keycode("F24") == 0:
            # A known key name that this keyboard has no key for (Xvfb's stops at F12).
            answer = desk.app.invoke("set_shortcut", {"shortcut": "ctrl+f24"})
            expect(answer == {"error": "快捷键注册失败（可能被其他程序占用）：Unable to register "
                                       "hotkey: Unknown VKCode for f24"}, answer)
        expect(desk.home.read_settings()["shortcut"] == "Ctrl + Alt + K",
               "failures leave the file alone")
        desk.press_toggles("ctrl+alt+k", "the old combination, still working")
        expect(desk.app.invoke("set_shortcut", {"shortcut": "f5"}) == {"ok": None}, "f5 alone")
        desk.press_toggles("F5", "F5 without modifiers")
        expect(probe.is_free(CONTROL | MOD1, "k"), "Ctrl+Alt+K was released")


# ---- tray ------------------------------------------------------------------------------------

def click(desk, window, button):
    desk.home.run(["xdotool", "mousemove", "--window", window, "12", "12", "click", str(button)])


def open_menu(desk, icon):
    """Right-clicks the icon and waits for its menu, which then holds the keyboard."""
    before = desk.x.viewable_children()
    click(desk, icon, 3)
    wait_for(lambda: [w for w in desk.x.viewable_children() - before
                      if "POPUP_MENU" in window_types(w)], 30, "the icon's menu")


def test_xembed_tray_toggles_and_its_menu_quits():
    with Desk(before_start=start_trayer) as desk:
        icon = wait_for(lambda: tray_icons(desk), 30, "the icon embedded in the XEmbed tray")[0]
        click(desk, icon, 1)
        wait_for(lambda: not desk.visible(), 30, "a left click to hide the window")
        click(desk, icon, 1)
        wait_for(desk.visible, 30, "the next left click to show it")
        open_menu(desk, icon)
        stays(desk.visible, 0.5, "a right click does not toggle")
        desk.key("Down")
        desk.key("Return")  # the first item: show / hide
        wait_for(lambda: not desk.visible(), 30, "the first menu item to hide a visible window")
        open_menu(desk, icon)
        desk.key("Down")
        desk.key("Down")
        desk.key("Down")
        desk.key("Return")  # the third item: quit
        expect(desk.app.wait_exit() == 0, "quitting from the tray exits with code 0")
        wait_for(lambda: not tray_icons(desk), 30, "the icon to go")
        expect(desk.home.x_client().is_free(MOD1 | SHIFT, "s"),
               "the shortcut is no longer held after quitting")


# ---- close to the tray, start at login ------------------------------------------------------

def test_closing_hides_to_the_tray_when_chosen_and_the_tray_brings_it_back():
    with Desk(settings={"closeAction": "tray"}, before_start=start_trayer) as desk:
        icon = wait_for(lambda: tray_icons(desk), 30, "the icon embedded in the XEmbed tray")[0]
        expect(desk.app.js("return await window.__KITBENCH__.invoke('tray.shown')") is True,
               "the page learns that a tray shows the icon")
        close_window(desk.window, lambda: not desk.visible(), "the close to hide the window")
        stays(desk.app.running, 1.0, "the app runs on after the close")
        click(desk, icon, 1)
        wait_for(desk.visible, 30, "the tray icon to show the window again")
        # The page's own close button asks for the same close.
        desk.app.js("window.__KITBENCH__.invoke('window.close'); return true")
        wait_for(lambda: not desk.visible(), 30, "the page's close to hide the window")
        expect(desk.app.running(), "and the app still runs")


def test_closing_quits_when_no_tray_shows_the_icon_whatever_was_chosen():
    with Desk(settings={"closeAction": "tray"}) as desk:
        expect(desk.app.js("return await window.__KITBENCH__.invoke('tray.shown')") is False,
               "without a tray the page learns that none shows the icon")
        close_window(desk.window, lambda: not desk.app.running(), "the close to end the app")
        expect(desk.app.wait_exit() == 0, "the close ends the app with status 0")


def test_start_at_login_writes_reads_and_removes_the_entry_and_passes_a_refusal_on():
    with Desk(before_start=start_trayer) as desk:
        entry = os.path.join(desk.home.config, "autostart", "com.kitbench.app.desktop")
        invoke = "return await window.__KITBENCH__.invoke(%s)"
        expect(desk.app.js(invoke % "'autostart.get'") is False, "off at first")
        desk.app.js(invoke % "'autostart.set', {enabled: true}")
        with open(entry, encoding="utf-8") as source:
            lines = source.read().splitlines()
        exec_line = next((line for line in lines if line.startswith("Exec=")), "")
        expect(exec_line == 'Exec="%s" --hidden' % harness.BUILD.harness,
               "the entry starts the running program hidden: %r" % exec_line)
        expect(desk.app.js(invoke % "'autostart.get'") is True, "read back as on")
        # Switched off by the desktop's own settings, the entry does not count as on.
        with open(entry, "a", encoding="utf-8") as out:
            out.write("Hidden=true\n")
        expect(desk.app.js(invoke % "'autostart.get'") is False, "a hidden entry reads as off")
        desk.app.js(invoke % "'autostart.set', {enabled: false}")
        expect(not os.path.exists(entry), "switching it off removes the entry")
        desk.app.js(invoke % "'autostart.set', {enabled: false}")  # nothing to remove: no error

        # Where the autostart folder cannot be made (a file holds its name), the system's words
        # come back and nothing is written.
        os.rmdir(os.path.dirname(entry))
        with open(os.path.dirname(entry), "w", encoding="utf-8") as out:
            out.write("not a folder")
        refused = desk.app.js("try { await window.__KITBENCH__.invoke('autostart.set', "
                              "{enabled: true}); return null } catch (e) { return String(e) }")
        expect(refused and "(os error" in refused, "the refusal in the system's words: %r"
               % refused)
        expect(desk.app.js(invoke % "'autostart.get'") is False, "still off")


def test_a_start_hidden_in_the_tray_shows_no_window_until_the_tray_is_clicked():
    with Desk(before_start=start_trayer) as desk:
        close_window(desk.window, lambda: not desk.app.running(), "the first copy to end")
        wait_for(lambda: not tray_icons(desk), 30, "its icon to go")
        hidden = Process(desk.home, [harness.BUILD.kitbench, "--hidden"])
        icon = wait_for(lambda: tray_icons(desk), 60, "the hidden start's tray icon")[0]
        stays(lambda: not harness.x11.find_windows(TITLE, hidden.pid), 2.0,
              "a start hidden in the tray shows no window")
        click(desk, icon, 1)
        wait_for(lambda: harness.x11.find_windows(TITLE, hidden.pid), 30,
                 "the tray click to show the window")

        wrong = Process(desk.home, [harness.BUILD.kitbench, "--hiden"])
        expect(wrong.wait_exit(60) == 2, "an unknown argument ends with status 2")
        expect("unknown argument \"--hiden\"" in wrong.stderr(),
               "and says which: %r" % wrong.stderr())


# ---- the desktop's colour scheme --------------------------------------------------------------

FAKE_PORTAL = os.path.join(HERE, "..", "wayland", "fake_portal.py")


# The luminance (0 black to 1 white) of the page's own ground, as the web view computes it.
PAGE_GROUND = """
const [r, g, b] = getComputedStyle($('#app-window')).backgroundColor.match(/[\\d.]+/g).map(Number);
return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
"""


def page_looks(desk, look):
    """Whether the page's ground is dark or light now."""
    ground = desk.app.js(harness.PAGE_HELPERS + PAGE_GROUND)
    return ground < 0.2 if look == "dark" else ground > 0.8


def choose_theme(desk, choice):
    """Picks a theme in the settings view as a user does; waits until the choice is saved."""
    desk.app.js(harness.PAGE_HELPERS + """
        if (!$('#stTheme')) await open('settings');
        const select = $('#stTheme');
        select.value = %s;
        select.dispatchEvent(new Event('change'));""" % json.dumps(choice))


def test_the_page_follows_the_portals_color_scheme_live():
    def start_portal(desk):
        proc = desk.home.spawn(["/usr/bin/python3", FAKE_PORTAL, "1"], stdout=subprocess.PIPE,
                               text=True)
        line = Lines(proc.stdout).next(30, "the stand-in portal to start")
        expect(line == "ready", "the stand-in portal said %r" % line)

    def set_scheme(value):
        desk.home.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                       "--object-path", "/org/freedesktop/portal/desktop", "--method",
                       "com.kitbench.test.Portal.SetColorScheme", str(value)])

    with Desk(before_start=start_portal) as desk:
        dark = lambda: desk.app.js("return matchMedia('(prefers-color-scheme: dark)').matches")
        wait_for(dark, 30, "the page to see the desktop's dark preference at start")
        wait_for(lambda: page_looks(desk, "dark"), 30, "the page's colours to be dark at start")
        # The window as the web view draws it, kept for review.
        desk.app.js(harness.PAGE_HELPERS + "await until(() => $('#toolsGrid .tool-card'), 'grid');")
        os.makedirs(harness.BUILD.artifacts, exist_ok=True)
        desk.home.run(["import", "-window", "root",
                       os.path.join(harness.BUILD.artifacts, "dark-desktop.png")])
        set_scheme(2)
        wait_for(lambda: dark() is False, 30, "the page to turn light when the desktop does")
        wait_for(lambda: page_looks(desk, "light"), 30, "the page's colours to turn light")
        set_scheme(1)
        wait_for(dark, 30, "and dark again, without a restart")
        wait_for(lambda: page_looks(desk, "dark"), 30, "the page's colours dark again")

        # The setting holds the page light over the dark desktop, is kept, and outlives a restart.
        choose_theme(desk, "light")
        wait_for(lambda: page_looks(desk, "light"), 30, "the light theme to show over a dark desktop")
        wait_for(lambda: desk.home.read_settings().get("theme") == "light", 30,
                 "the choice to reach settings.json")
        desk.restart()
        wait_for(lambda: page_looks(desk, "light"), 60, "the light theme to hold after a restart")
        expect(desk.app.js("return matchMedia('(prefers-color-scheme: dark)').matches"),
               "the desktop still prefers dark")
        # Following the desktop again leaves no trace in the file.
        choose_theme(desk, "system")
        wait_for(lambda: page_looks(desk, "dark"), 30, "the page to follow the dark desktop again")
        wait_for(lambda: "theme" not in desk.home.read_settings(), 30,
                 "the file to drop the theme once it follows the desktop")


def gdbus(desk, *args):
    return desk.home.run(["gdbus", "call", "--session", *args]).stdout.decode().strip()


def test_status_notifier_item_tooltip_menu_activate_and_quit():
    watcher = {}

    def start_watcher(desk):
        proc = desk.home.spawn([harness.BUILD.sni_watcher], stdout=subprocess.PIPE, text=True)
        watcher["lines"] = Lines(proc.stdout)
        ready = watcher["lines"].next(30, "the watcher to own its name")
        expect(ready == "ready", "the watcher's first line: %r" % ready)

    with Desk(before_start=start_watcher) as desk:
        line = watcher["lines"].next(60, "the app to register an item").split()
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
        expect(labels == ["显示 / 隐藏主窗口", "暂停记录剪贴板", "退出 Kitbench"],
               "exactly three items: %r" % labels)
        expect("separator" not in layout and "shortcut" not in layout, layout)

        # The pause item pauses the recording, tells the page, and then offers to resume.
        desk.app.js("window.__paused = []; "
                    "await window.__KITBENCH__.listen('clipboard-paused', p => window.__paused.push(p)); "
                    "return true")
        gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.Event", "3", "clicked", "<0>", "0")
        wait_for(lambda: desk.app.js("return window.__paused") == [True], 30,
                 "the page to hear of the pause from the tray")
        wait_for(lambda: "'继续记录剪贴板（已暂停）'" in gdbus(
            desk, *menu, "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"),
            30, "the pause item to offer to resume")
        gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.Event", "3", "clicked", "<0>", "0")
        wait_for(lambda: desk.app.js("return window.__paused") == [True, False], 30,
                 "the page to hear recording resume")

        gdbus(desk, *item, "--method", "org.kde.StatusNotifierItem.Activate", "0", "0")
        wait_for(lambda: not desk.visible(), 30, "Activate (a left click) to hide the window")
        gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.Event", "1", "clicked", "<0>", "0")
        wait_for(desk.visible, 30, "the show / hide item to show it again")
        gdbus(desk, *menu, "--method", "com.canonical.dbusmenu.Event", "2", "clicked", "<0>", "0")
        expect(desk.app.wait_exit() == 0, "the quit item exits with code 0")
        owners = gdbus(desk, "--dest", "org.freedesktop.DBus", "--object-path",
                       "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                       service)
        expect(owners == "(false,)", "the item is gone from the bus")


# ---- clipboard -------------------------------------------------------------------------------
# `copy` returns once the app has read the text, so a copy that must not reach the page is
# followed by one that must, and the whole list of events is compared.

LISTEN = ("window.__clips = []; "
          "await window.__KITBENCH__.listen('clipboard-change', p => window.__clips.push(p)); "
          "return true")


def clips(desk):
    return desk.app.js("return window.__clips")


def arrived(desk, expected, what):
    wait_for(lambda: clips(desk) == expected, 30,
             lambda: "%s: %r, the page has %r" % (what, expected, clips(desk)))


def big_text(size):
    lines, total, n = [], 0, 0
    while total < size:
        line = "line %08d 剪贴板 clipboard text\n" % n
        n += 1
        lines.append(line)
        total += len(line.encode())
    return "".join(lines)


# The page's copy of an event, as its UTF-8 length and SHA-256 (cheaper than sending it back).
DIGEST = """
const got = window.__clips.slice(%d);
const bytes = new TextEncoder().encode(got[0]);
const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
return {count: got.length, bytes: bytes.length,
        sha256: Array.from(digest, b => b.toString(16).padStart(2, '0')).join('')};"""


def test_clipboard_texts_reach_the_page():
    png = subprocess.run(["convert", "-size", "4x4", "xc:red", "png:-"], capture_output=True,
                         check=True).stdout
    with Desk() as desk:
        desk.app.js(LISTEN)
        copy(desk.home, b"abc")
        copy(desk.home, b"abc")
        copy(desk.home, b"def")
        arrived(desk, ["abc", "def"], "abc twice is one event")
        copy(desk.home, b"abc")
        arrived(desk, ["abc", "def", "abc"], "abc, def, abc")
        copy(desk.home, b"  ")
        copy(desk.home, b"abc")
        arrived(desk, ["abc", "def", "abc", "abc"],
                "a blank text is not sent, and replaces the remembered one")
        copy(desk.home, png, target="image/png")
        copy(desk.home, b"abc")
        copy(desk.home, "  中文 ✓\r\n".encode())
        copy(desk.home, b"head\x00tail")
        arrived(desk, ["abc", "def", "abc", "abc", "  中文 ✓\r\n", "head"],
                "an image sends and changes nothing; texts are kept exactly, cut at a NUL")

        sent = big_text(8 * 1024 * 1024).encode()
        copy(desk.home, sent)
        wait_for(lambda: desk.app.js("return window.__clips.length") == 7, 120,
                 "the 8 MB text to reach the page")
        got = desk.app.js(DIGEST % 6, timeout=120)
        expected = {"count": 1, "bytes": len(sent), "sha256": hashlib.sha256(sent).hexdigest()}
        expect(got == expected, "one intact 8 MB event: %r, sent %r" % (got, expected))


def test_the_text_present_at_start_up_is_remembered():
    offers = {}

    def offer_first(desk):
        offers["start"] = offer_clipboard(desk.home, b"there before the app")

    with Desk(before_start=offer_first) as desk:
        wait_read(offers["start"], "the app to read the text there at start-up")
        desk.app.js(LISTEN)
        copy(desk.home, b"there before the app")
        copy(desk.home, b"new")
        arrived(desk, ["new"], "only the text after the start-up one")


def test_a_copy_made_by_the_page_is_seen():
    with Desk() as desk:
        desk.app.js(LISTEN)
        desk.app.js(
            "const b = document.createElement('button'); b.textContent = 'copy'; "
            "b.style.cssText = 'position:fixed;left:40px;top:40px;width:200px;height:80px;"
            "z-index:2147483647'; "
            "let n = 0; b.onclick = () => navigator.clipboard"
            ".writeText(['由页面复制 page copy', 'second page copy'][n++])"
            ".catch(e => { window.__copyError = String(e); }); "
            "document.body.appendChild(b); return true")
        press = ["xdotool", "mousemove", "--window", str(desk.window), "100", "70", "click", "1"]
        desk.home.run(press)
        wait_for(lambda: clips(desk) == ["由页面复制 page copy"], 30,
                 lambda: "the page's own copy: %r %r" % (
                     clips(desk), desk.app.js("return window.__copyError || null")))
        # The same owner window again, with new content: still seen.
        desk.home.run(press)
        arrived(desk, ["由页面复制 page copy", "second page copy"], "a second copy by the page")
        copy(desk.home, b"xyz")
        arrived(desk, ["由页面复制 page copy", "second page copy", "xyz"],
                "and the watcher goes on after it")


def main():
    return suite_main(globals(), "desktop (shortcut, tray, clipboard)")


if __name__ == "__main__":
    sys.exit(main())
