#!/usr/bin/env python3
"""Desktop tests of the application shell around the page: one running copy per session, where
the page may navigate and what reaches the bridge, the web view's context menu, and a quiet
stderr: the real executable and the desktop harness in a private desktop, each test with a fresh
home.

usage: app_shell_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
import harness  # noqa: E402
from kit import x11  # noqa: E402
from harness import (TITLE, Desk, Home, Lines, Process, close_window, copy, expect,  # noqa: E402
                     paste, start_trayer, stays, tray_icons, wait_for, wait_for_window)
from harness import suite_main  # noqa: E402

PICKER = "选择文件夹"


def criticals(app):
    """The lines of GLib's CRITICAL messages the process has written to its stderr."""
    return [line for line in app.stderr().splitlines() if "CRITICAL" in line]


# ---- one running copy per session -----------------------------------------------------------

def launch_again(home):
    """Starts the executable again in `home` (same display and session bus) and returns its exit
    status once it has ended."""
    return Process(home, [harness.BUILD.kitbench]).wait_exit(60)


def page_has_focus(desk):
    return desk.app.js("return document.hasFocus()")


def file_state(path):
    with open(path, "rb") as source:
        return source.read(), os.stat(path).st_mtime_ns


def test_a_second_launch_brings_the_running_window_back_and_ends():
    with Desk(settings={"shortcut": "alt+shift+s", "toolOrder": ["json"]}) as desk:
        settings = desk.home.path("settings.json")
        before = file_state(settings)
        desk.press_toggles("alt+shift+s", "the global shortcut")
        expect(launch_again(desk.home) == 0, "the second launch ends with status 0")
        wait_for(desk.visible, 30, "the second launch to show the hidden window")
        wait_for(lambda: page_has_focus(desk), 30, "the shown window to have the focus")
        expect(x11.find_windows(TITLE) == [desk.window],
               lambda: "one window on screen: %r" % x11.find_windows(TITLE))
        expect(file_state(settings) == before, "the settings file untouched")

        # Other folders but the same session: the launch still ends before its set-up, which
        # would create the config folder with its database (and it toggles the focused window).
        with Home() as other:
            expect(launch_again(other) == 0, "a launch with other folders ends with status 0")
            expect(not os.path.exists(other.app_dir), "it created no config folder")
        wait_for(lambda: not desk.visible(), 30, "that launch to hide the focused window")
        expect(x11.find_windows(TITLE) == [],
               lambda: "no other window: %r" % x11.find_windows(TITLE))
        expect(desk.app.ok("get_settings")["toolOrder"] == ["json"], "the first copy answers")
        expect(file_state(settings) == before, "the settings file still untouched")


def test_a_second_launch_hides_a_focused_window_and_raises_an_unfocused_one():
    with Desk() as desk:
        wait_for(lambda: page_has_focus(desk), 30, "the window to have the focus at start")
        # Moved and resized by the user, the window comes back where and as large as it was.
        placed = (37, 41, 900, 600)
        desk.home.run(["xdotool", "windowmove", str(desk.window), "37", "41",
                       "windowsize", str(desk.window), "900", "600"])
        wait_for(lambda: x11.geometry(desk.window) == placed, 30,
                 lambda: "the window at %r: %r" % (placed, x11.geometry(desk.window)))
        expect(launch_again(desk.home) == 0, "status 0")
        wait_for(lambda: not desk.visible(), 30, "a launch to hide the shown, focused window")
        expect(launch_again(desk.home) == 0, "status 0")
        wait_for(desk.visible, 30, "the next launch to show it again")
        wait_for(lambda: page_has_focus(desk), 30, "with the focus")
        wait_for(lambda: x11.geometry(desk.window) == placed, 30,
                 lambda: "the shown window back at %r: %r" % (placed, x11.geometry(desk.window)))

        # The focus goes elsewhere (to the root window, the pointer off the window): the window
        # stays and takes it back.
        desk.home.run(["xdotool", "mousemove", "0", "0"])
        desk.home.run(["xdotool", "windowfocus", str(desk.x.root)])
        wait_for(lambda: not page_has_focus(desk), 30, "the window to lose the focus")
        expect(launch_again(desk.home) == 0, "status 0")
        wait_for(lambda: page_has_focus(desk), 30, "a launch to give the shown window the focus")
        expect(desk.visible(), "and leave it shown")


def test_without_a_session_bus_each_launch_runs_and_says_so():
    with Home() as home:
        home.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home.root, "no-bus")
        first = Process(home, [harness.BUILD.kitbench])
        wait_for_window(TITLE, first.pid)
        second = Process(home, [harness.BUILD.kitbench])
        window = wait_for_window(TITLE, second.pid)
        for app in (first, second):
            wait_for(lambda: "no session bus; running without the one-copy check" in app.stderr(),
                     30, lambda: "the log line, not %r" % app.stderr())
        close_window(window, lambda: not second.running(), "the second copy to close")
        expect(second.wait_exit() == 0, "it ends with status 0")
        expect(first.running(), "the first runs on")


# ---- navigation inside the app's origin ------------------------------------------------------

PAGE_URI = "kitbench://app/index.html"
INVOKE = "kitbench://app/__bridge/invoke/"
SNIPPET = {"snippet": {"id": 0, "title": "by a form", "sql": "SELECT 1", "tags": "",
                       "pinned": False, "useCount": 0, "created": 0, "note": ""}}


def stays_on_page(desk, what):
    stays(lambda: desk.app.request("uri") == PAGE_URI, 1.5,
          lambda: "%s: the view stays on the page, not on %r" % (what, desk.app.request("uri")))
    expect(desk.app.js("return window.__marker") == "still here",
           "%s: the page was not replaced" % what)


def stored_titles(desk):
    return [s["title"] for s in desk.app.ok("list_snippets")]


# A form whose text/plain body is exactly the JSON arguments of save_snippet.
FORM = """
const form = document.createElement('form');
form.method = 'post';
form.enctype = 'text/plain';
form.action = %s;
if (%s) form.target = %s;
const field = document.createElement('input');
field.name = %s;
field.value = %s;
form.appendChild(field);
document.body.appendChild(form);
form.submit();
return true;"""


def post_form(desk, target=None):
    # The body is name=value: the "=" falls inside the note, the last string of the JSON text.
    text = json.dumps({"snippet": dict(SNIPPET["snippet"], note="a=b")})
    name, value = text.split("=")
    desk.app.js(FORM % (json.dumps(INVOKE + "save_snippet"), json.dumps(bool(target)),
                        json.dumps(target or ""), json.dumps(name), json.dumps(value)))


def test_the_page_is_not_replaced_by_addresses_of_its_own_origin():
    with Desk() as desk:
        desk.app.js("window.__marker = 'still here'; return true")
        script = desk.app.js("return document.querySelector('script[src]').src")
        expect(script.startswith("kitbench://app/assets/"), "the page script: %r" % script)
        for address in [INVOKE + "app.info", script, "kitbench://app/no-such-file",
                        PAGE_URI + "?again", "kitbench://app/"]:
            desk.app.js("location.href = %s; return true" % json.dumps(address))
            stays_on_page(desk, address)
        desk.app.js("const a = document.createElement('a'); a.href = %s;"
                    " document.body.appendChild(a); a.click(); return true" % json.dumps(script))
        stays_on_page(desk, "a link to the script")

        post_form(desk)
        stays_on_page(desk, "a form posted to the bridge")
        desk.app.js("const frame = document.createElement('iframe'); frame.name = 'sink';"
                    " document.body.appendChild(frame); return true")
        post_form(desk, "sink")
        stays_on_page(desk, "a form posted to the bridge into a frame")
        expect(stored_titles(desk) == [], "no form reached the back end")
        wait_for(lambda: "refused navigation to " + INVOKE + "save_snippet" in desk.app.stderr(),
                 30, "the refusals on stderr")

        # A reload is still a reload: the page comes back and its bridge works.
        desk.app.send({"cmd": "eval", "script": "location.reload()"})
        desk.app.wait_event("load-finished")
        expect(desk.app.js("return typeof window.__marker") == "undefined", "a fresh page")
        expect(desk.app.ok("app.info")["identifier"] == "com.kitbench.app", "the bridge works")


CALLS = """
const url = %s + 'save_snippet';
const body = JSON.stringify(%s);
const plain = await fetch(url, {method: 'POST', body});
const withHeader = await fetch(%s + 'list_snippets',
                               {method: 'POST', headers: {'X-Kitbench-Bridge': '1'}, body: '{}'});
return [plain.status, await plain.text(), withHeader.status, await withHeader.text()];"""


def test_the_bridge_answers_only_the_calls_of_its_script():
    with Desk() as desk:
        plain_status, plain_text, header_status, header_text = desk.app.js(
            CALLS % (json.dumps(INVOKE), json.dumps(SNIPPET), json.dumps(INVOKE)))
        expect((plain_status, plain_text) ==
               (403, "refused: bridge calls are made only by the page's bridge script"),
               lambda: "a fetch without the bridge's header: %r" % [plain_status, plain_text])
        expect((header_status, header_text) == (200, "[]"),
               lambda: "with it: %r" % [header_status, header_text])
        expect(desk.app.ok("save_snippet", {"snippet": dict(SNIPPET["snippet"], title="own")})
               ["title"] == "own", "the bridge's own call")
        expect(stored_titles(desk) == ["own"], lambda: "only the bridge's own call: %r"
               % stored_titles(desk))


def drag_source(desk, *uris):
    """A window in the top left corner whose area carries `uris` when dragged."""
    program = os.path.join(harness.BUILD.folder, "tests", "desktop", "kitbench_drag_source")
    proc = desk.home.spawn([program, *uris], stdout=subprocess.PIPE, text=True)
    ready = Lines(proc.stdout).next(30, "the drag source to show")
    expect(ready == "ready", "the drag source's first line: %r" % ready)
    return proc


def drop_at(desk, x, y):
    """Drags from the drag source's area to (x, y) on the screen with the first button and
    drops there once the page sees the drag over it."""
    desk.app.js("window.__over = 0; return true")
    desk.home.run(["xdotool", "mousemove", "60", "50", "mousedown", "1"])
    try:
        for step in [(60, 60), (70, 70), (120, 120), (x - 20, y - 20)]:
            desk.home.run(["xdotool", "mousemove", "--sync", str(step[0]), str(step[1])])
        nudge = [0]

        def over():
            nudge[0] ^= 1  # the drag moves on with the pointer only
            desk.home.run(["xdotool", "mousemove", str(x + nudge[0]), str(y)])
            return desk.app.js("return window.__over") >= 3

        # A drag source sends the next position only once the target has answered the one
        # before: after three, the view has said what it would do with a drop (a release before
        # that cancels the drag).
        wait_for(over, 30, "the page to see the drag over it", step=0.1)
    finally:
        desk.home.run(["xdotool", "mouseup", "1"])


DROP_ZONE = """
const zone = document.createElement('div');
zone.style.cssText = 'position:fixed;left:300px;top:300px;width:300px;height:200px;'
                   + 'z-index:2147483647;background:#0f0';
document.body.appendChild(zone);
zone.addEventListener('dragover', () => { window.__over += 1; });
return true"""


def test_a_dropped_link_or_file_does_not_replace_the_page():
    with Desk() as desk:
        desk.app.js("window.__marker = 'still here'; return true")
        # Somewhere the page takes no drop of its own (the home grid takes every drop).
        desk.app.js(DROP_ZONE)
        x, y = x11.geometry(desk.window)[:2]
        dropped_file = os.path.join(desk.home.root, "notes.txt")
        with open(dropped_file, "w", encoding="utf-8") as out:
            out.write("dropped")
        for uri in ["file://" + dropped_file, PAGE_URI]:
            refused = lambda: "refused navigation to " + uri in desk.app.stderr()  # noqa: E731
            # Now and then a drop under Xvfb comes to nothing (no navigation is even asked
            # for); it is made again, and the page must have survived every one.
            for _ in range(3):
                source = drag_source(desk, uri)
                try:
                    drop_at(desk, x + 450, y + 400)
                    if harness.wait_or_false(refused, 10):
                        break
                finally:
                    source.terminate()
                    source.wait()
            expect(refused(), lambda: "the drop of %s refused: %r" % (uri, desk.app.stderr()))
            stays_on_page(desk, "a dropped " + uri)


# ---- the context menu ------------------------------------------------------------------------

CONTEXT_PAGE = """
const sheet = document.createElement('div');
sheet.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;z-index:2147483646;'
                    + 'background:#fff;font-size:20px';
sheet.innerHTML = '<textarea id="ta" style="position:absolute;left:100px;top:100px;width:300px;'
  + 'height:100px">hello world</textarea>'
  + '<input id="in" style="position:absolute;left:100px;top:250px;width:300px">'
  + '<p id="para" style="position:absolute;left:100px;top:330px;margin:0">some plain text</p>'
  + '<a id="link" href="https://example.com/" style="position:absolute;left:100px;top:400px">'
  + 'a link</a>';
document.body.appendChild(sheet);
window.__menus = 0;
document.addEventListener('contextmenu', () => { window.__menus += 1; });
return true"""

EDITING = [{"label": "剪切", "enabled": True}, {"label": "复制", "enabled": True},
           {"label": "粘贴", "enabled": True}, "-", {"label": "全选", "enabled": True}]


def centre(desk, script):
    """The screen point in the middle of the box `script` returns (a DOMRect)."""
    left, top, width, height = desk.app.js(
        "const b = (() => { %s })(); return [b.left, b.top, b.width, b.height]" % script)
    x, y = x11.geometry(desk.window)[:2]
    return x + round(left + width / 2), y + round(top + height / 2)


def right_click(desk, point):
    """A right click at `point`; returns once the page has seen it."""
    before = desk.app.js("return window.__menus")
    desk.home.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "3"])
    wait_for(lambda: desk.app.js("return window.__menus") > before, 30,
             "the page to see the right click")


def menu(desk):
    return desk.app.request("popup-menu")


def no_menu_opens(desk, what):
    stays(lambda: menu(desk) is None, 1.5, lambda: "%s: no menu, not %r" % (what, menu(desk)))


def choose(desk, keys, what):
    """Picks an item of the open menu with the keyboard; returns once the menu has closed."""
    for key in keys:
        desk.key(key)
    wait_for(lambda: menu(desk) is None, 30, "the menu to close after " + what)


def test_the_context_menu_holds_only_the_editing_items():
    with Desk() as desk:
        desk.app.js(CONTEXT_PAGE)
        right_click(desk, centre(desk, "return {left: 600, top: 500, width: 10, height: 10}"))
        no_menu_opens(desk, "the page's background (no back, forward, stop or reload)")
        right_click(desk, centre(desk, "return document.getElementById('link')"
                                       ".getBoundingClientRect()"))
        no_menu_opens(desk, "a link (nothing that opens it)")

        copy(desk.home, b"from the clipboard")
        desk.app.js("const t = document.getElementById('ta'); t.focus(); t.select(); return true")
        area = centre(desk, "return document.getElementById('ta').getBoundingClientRect()")
        right_click(desk, area)
        wait_for(lambda: menu(desk) == EDITING, 30,
                 lambda: "the editing items on a selection in a text field, not %r" % menu(desk))
        choose(desk, ["Down", "Down", "Return"], "复制")
        wait_for(lambda: paste(desk.home) == "hello world", 30, "复制 to copy the selection")

        desk.app.js("document.getElementById('in').focus(); return true")
        right_click(desk, centre(desk, "return document.getElementById('in')"
                                       ".getBoundingClientRect()"))
        empty = [dict(item, enabled=False) if i < 2 else item for i, item in enumerate(EDITING)]
        wait_for(lambda: menu(desk) == empty, 30,
                 lambda: "cut and copy disabled in an empty field, not %r" % menu(desk))
        choose(desk, ["Down", "Return"], "粘贴")  # the first item that can be used
        wait_for(lambda: desk.app.js("return document.getElementById('in').value")
                 == "hello world", 30, "粘贴 to paste into the field")

        desk.app.js("const t = document.getElementById('ta'); t.setSelectionRange(3, 3);"
                    " t.focus(); return true")
        right_click(desk, area)
        wait_for(lambda: menu(desk) is not None, 30, "the menu in the text field")
        choose(desk, ["Up", "Return"], "全选")  # the last item
        wait_for(lambda: desk.app.js("const t = document.getElementById('ta');"
                                     " return [t.selectionStart, t.selectionEnd]") == [0, 11],
                 30, "全选 to select the whole text")

        desk.app.js("document.activeElement.blur(); const r = document.createRange();"
                    " r.selectNodeContents(document.getElementById('para'));"
                    " getSelection().removeAllRanges(); getSelection().addRange(r); return true")
        right_click(desk, centre(desk, "return getSelection().getRangeAt(0)"
                                       ".getBoundingClientRect()"))
        wait_for(lambda: menu(desk) == [{"label": "复制", "enabled": True}], 30,
                 lambda: "copy alone on a selection of the page, not %r" % menu(desk))
        choose(desk, ["Escape"], "Escape")
        expect(desk.app.request("uri") == PAGE_URI, "the page stayed")


# ---- a quiet stderr --------------------------------------------------------------------------

def open_picker(desk):
    desk.app.js("window.__picked = window.__KITBENCH__.invoke('dialog.pickFolder')"
                ".then(v => ({v}), e => ({e})); return true")
    return wait_for_window(PICKER, desk.app.pid)


def press_until(desk, key, done, what):
    """Presses `key` until `done()`: a window that has only just appeared may not take it yet."""
    def press_and_check():
        desk.home.run(["xdotool", "key", key])
        return harness.wait_or_false(done, 1.0)

    wait_for(press_and_check, 30, what)


def picked(desk):
    return desk.app.js("return await window.__picked")


def test_no_critical_lines_at_start_with_a_tray_nor_after_the_folder_picker():
    # The tray made GDK warn at most starts, not at all of them: a few starts catch it.
    for start in range(3):
        with Desk(before_start=start_trayer) as desk:
            wait_for(lambda: tray_icons(desk), 60, "the icon to be embedded in the tray")
            # No event tells when the tray's embedding has been handled; the warning came then.
            stays(lambda: not criticals(desk.app), 1.5,
                  lambda: "start %d: no CRITICAL line on stderr: %r" % (start, criticals(desk.app)))
            if start:
                continue
            folder = os.path.join(desk.home.root, "chosen")
            os.makedirs(folder)
            picker = open_picker(desk)
            desk.app.request("choose-folder", path=folder)
            wait_for(lambda: picker not in x11.find_windows(PICKER, desk.app.pid), 30,
                     "the picker to close after Open")
            expect(picked(desk) == {"v": folder}, lambda: "the chosen folder: %r" % picked(desk))
            picker = open_picker(desk)
            # The picker takes the focus when it opens; Escape cancels it.
            press_until(desk, "Escape",
                        lambda: picker not in x11.find_windows(PICKER, desk.app.pid),
                        "Escape to close the picker")
            expect(picked(desk) == {"v": None}, lambda: "cancelled: %r" % picked(desk))
            expect(desk.app.js("return 6 * 7") == 42, "the page answers after the picker")
            stays(lambda: not criticals(desk.app), 1.5,
                  lambda: "no CRITICAL line after the picker: %r" % criticals(desk.app))


def glib_warnings(app):
    """The lines of GLib's warnings and CRITICAL messages the process has written to stderr."""
    return [line for line in app.stderr().splitlines()
            if "CRITICAL" in line or "-WARNING" in line]


def test_no_warnings_when_the_window_closes():
    with Desk(before_start=start_trayer) as desk:
        wait_for(lambda: tray_icons(desk), 60, "the icon to be embedded in the tray")
        # Sent without waiting: the answer may not come before the window goes.
        desk.app.send({"id": 0, "cmd": "eval",
                       "script": "window.__KITBENCH__.invoke('window.close'); return true"})
        expect(desk.app.wait_exit() == 0, "the close ends the app with status 0")
        expect(not glib_warnings(desk.app),
               lambda: "no warning on stderr at close: %r" % glib_warnings(desk.app))


def main():
    return suite_main(globals(), "app shell desktop")


if __name__ == "__main__":
    sys.exit(main())
