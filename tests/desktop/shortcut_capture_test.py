#!/usr/bin/env python3
"""Desktop tests of recording the global shortcut in the settings view with real key presses,
of the view's line about the fallback shortcut, and of the folder where the native folder picker
opens: the real application (through the desktop harness) in a private desktop, each test with a
fresh home.

usage: shortcut_capture_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import json
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
from kit import x11  # noqa: E402
from datatools_test import click_at, page, pick_folder  # noqa: E402
from harness import (DESKTOP_VARIABLE, Desk, close_window, disk_of, expect, page_size,  # noqa: E402
                     stays, wait_for, wait_for_window)
from harness import suite_main  # noqa: E402
from kit.x11 import CONTROL, MOD1, SHIFT  # noqa: E402

PICKER = "选择文件夹"
CAPTURE_PROMPT = "按下新的快捷键组合…（Enter 确认，Esc 取消）"
LONE_S = ("单独的 S 不能作为全局快捷键（会让所有程序里的这个键失灵），请同时按住 Ctrl、Alt、Shift "
          "或 Win；只有 F1–F12 可以单独使用")
BACK_END_LONE_S = ("快捷键注册失败：单独一个按键不能作为全局快捷键，否则所有程序都收不到这个键；请加上 "
                   "Ctrl、Alt、Shift 或 Super（只有功能键可以单独使用）：s")


# ---- recording in the settings view ------------------------------------------------------------

def open_settings(desk):
    page(desk, "await open('settings'); "
               "await until(() => $('#stSc').textContent !== '—', 'the settings read'); return true")


def start_capture(desk):
    """Opens the capture box from the settings view and waits until the window holds the
    keyboard, as it does while the box has the focus."""
    page(desk, "click('#stScEdit'); return document.activeElement.id")
    wait_for(desk.x.keyboard_held_by_other, 30, "the window to hold the keyboard while recording")


def capture_state(desk):
    """What the capture row shows: the box, the error line and whether Save is disabled."""
    return page(desk, "return [$('#stCapBox').textContent, $('#stScErr').textContent, "
                      "$('#stScSave').disabled, $('#stScCap').hidden]")


def wait_capture(desk, box, error, save_disabled, what):
    wanted = [box, error, save_disabled, False]
    return wait_for(lambda: capture_state(desk) == wanted, 30,
                    lambda: "%s: the capture row shows %r" % (what, capture_state(desk)))


def current(desk):
    return page(desk, "return $('#stSc').textContent")


def wait_keyboard_free(desk, what):
    wait_for(lambda: not desk.x.keyboard_held_by_other(), 30,
             "the keyboard to be given back " + what)


def test_super_s_pressed_in_the_window_is_recorded_and_saved_as_super_s():
    with Desk() as desk:
        open_settings(desk)
        start_capture(desk)
        desk.key("super+s")
        wait_capture(desk, "Win + S", "", False, "Super+S")
        desk.key("super+shift+k")
        wait_capture(desk, "Shift + Win + K", "", False, "Super+Shift+K")
        desk.key("super+s")
        desk.key("Return")
        wait_for(lambda: current(desk) == "Win + S", 30,
                 lambda: "the saved combination, shown: %r" % current(desk))
        expect(desk.home.read_settings()["shortcut"] == "super+s",
               lambda: "the settings file: %r" % desk.home.read_settings())
        wait_keyboard_free(desk, "once the combination is saved")
        desk.press_toggles("super+s", "Super+S, the new shortcut")
        desk.press_leaves_alone("s", "a plain S")
        desk.press_toggles("super+s", "Super+S, again")


def test_a_lone_key_is_refused_in_the_view_and_by_the_back_end_but_f5_is_not():
    with Desk() as desk:
        open_settings(desk)
        start_capture(desk)
        desk.key("s")
        wait_capture(desk, "S", LONE_S, True, "a plain S")
        desk.key("Return")  # nothing may be saved
        stays(lambda: capture_state(desk) == ["S", LONE_S, True, False], 1.0,
              "the capture row stays open with the refusal")
        expect(not os.path.exists(desk.home.path("settings.json")), "nothing was stored")
        expect(desk.app.invoke("set_shortcut", {"shortcut": "s"}) == {"error": BACK_END_LONE_S},
               "the back end refuses a lone key too")
        desk.key("F5")
        wait_capture(desk, "F5", "", False, "F5, which may stand alone")
        desk.key("Return")
        wait_for(lambda: current(desk) == "F5", 30, "F5 saved")
        expect(desk.home.read_settings()["shortcut"] == "f5", "the settings file names f5")
        wait_keyboard_free(desk, "once F5 is saved")
        desk.press_toggles("F5", "F5 without modifiers")


def test_a_combination_another_program_holds_is_recorded_and_refused_with_the_reason():
    with Desk() as desk:
        expect(desk.home.x_client().grab(CONTROL | SHIFT, "j"), "another program holds ctrl+shift+j")
        open_settings(desk)
        start_capture(desk)
        desk.key("ctrl+shift+j")
        wait_capture(desk, "Ctrl + Shift + J", "", False, "a combination another program holds")
        desk.key("Return")
        wait_capture(desk, "注册失败，重新按下组合…",
                     "快捷键注册失败（可能被其他程序占用）：HotKey already registered: "
                     "Ctrl+Shift+J —— 请重新录入", True, "the refusal")
        expect(current(desk) == "Alt + Shift + S", "the old combination stays shown")
        # The app's own shortcut, pressed while recording, is recorded instead of hiding the window.
        desk.key("alt+shift+s")
        wait_capture(desk, "Alt + Shift + S", "", False, "the app's own shortcut")
        expect(desk.visible(), "the window stayed visible")

        # Every way out of the capture row gives the keyboard back.
        desk.key("Escape")
        wait_keyboard_free(desk, "after Escape")
        start_capture(desk)
        click_at(desk, "#stScCancel")
        wait_keyboard_free(desk, "after a click on Cancel")
        start_capture(desk)
        click_at(desk, "#stDb")  # the box loses the focus; the capture row stays open
        wait_keyboard_free(desk, "once the capture box lost the focus")
        desk.press_toggles("alt+shift+s", "the shortcut, working again")


def grab(modifiers, key):
    """A `before_start` for Desk: another program holds this combination."""
    def hold(desk):
        expect(desk.home.x_client().grab(modifiers, key), "the other program holds %s" % key)
    return hold


FALLBACK_NOTE = "%s 未能注册，当前生效的是备用组合 Alt + Shift + Space"


def note(desk):
    return page(desk, "const n = $('#stScNote'); return n.hidden ? null : n.textContent")


def test_the_settings_view_says_when_the_fallback_shortcut_is_in_effect():
    cases = [
        # configured, held by another program, the line the view shows
        ("alt+shift+s", (MOD1 | SHIFT, "s"), FALLBACK_NOTE % "Alt + Shift + S"),
        ("s", None, FALLBACK_NOTE % "S"),  # a lone key in the file, written before it was refused
        ("ctrl+alt+k", None, None),
    ]
    for configured, taken, line in cases:
        with Desk(settings={"shortcut": configured},
                  before_start=grab(*taken) if taken else None) as desk:
            open_settings(desk)
            held = desk.app.ok("shortcut.registered")
            if line is None:
                expect(held == [configured], "%s: held %r" % (configured, held))
                stays(lambda: note(desk) is None, 2.0, "%s: no line about a fallback" % configured)
                continue
            expect(held == ["alt+shift+space"], "%s: held %r" % (configured, held))
            wait_for(lambda: note(desk) == line, 30,
                     lambda: "%s: the line %r" % (configured, note(desk)))
            if configured == "s":
                desk.press_leaves_alone("s", "a plain S")
                desk.press_toggles("alt+shift+space", "the fallback combination")
                desk.press_toggles("alt+shift+space", "the fallback combination, again")
                continue
            start_capture(desk)
            desk.key("ctrl+alt+k")
            wait_capture(desk, "Ctrl + Alt + K", "", False, "Ctrl+Alt+K")
            desk.key("Return")
            wait_for(lambda: current(desk) == "Ctrl + Alt + K", 30, "Ctrl+Alt+K saved")
            expect(note(desk) is None, "the configured combination is in effect now")


# ---- where the folder picker opens -------------------------------------------------------------

def picker_state(desk):
    return desk.app.request("folder-picker")


def picker_shows(desk, folder, what):
    """Waits for the picker and for it to show `folder`; answers its state."""
    wait_for_window(PICKER, desk.app.pid)
    return wait_for(lambda: (picker_state(desk) or {}).get("folder") == folder and picker_state(desk),
                    30, lambda: "%s: the picker shows %r" % (what, picker_state(desk)))


def cancel_picker(desk):
    picker = wait_for_window(PICKER, desk.app.pid)
    close_window(picker, lambda: picker not in x11.find_windows(PICKER, desk.app.pid),
                 "the folder picker to close")


def summary(desk):
    return page(desk, "await until(() => $('#duInfo').textContent.includes('总计'), 'the summary');"
                      "return $('#duInfo').textContent")


def test_the_disk_view_opens_the_picker_at_home_then_in_the_last_scanned_folder():
    with Desk() as desk:
        tree = os.path.join(desk.home.root, "scanned")
        os.makedirs(os.path.join(tree, "sub"))
        page(desk, "await open('disk'); click('#duPick'); return true")
        picker_shows(desk, desk.home.root, "the first scan")
        pick_folder(desk, tree)
        expect(summary(desk).startswith("scanned · "), "the folder was scanned")
        page(desk, "click('#duPick'); return true")
        picker_shows(desk, tree, "the next scan")
        cancel_picker(desk)


def test_moving_the_database_opens_the_picker_in_the_database_folder():
    with Desk() as desk:
        open_settings(desk)
        page(desk, "click('#stMigrate'); return true")
        picker_shows(desk, desk.home.app_dir, "moving the database")
        cancel_picker(desk)
        expect(page(desk, "return $('#stDb').textContent") == desk.home.path("kitbench.db"),
               "nothing moved")


def test_the_picker_starts_in_the_given_folder_only_when_it_is_an_existing_one():
    with Desk() as desk:
        folder = os.path.join(desk.home.root, "start here")
        os.makedirs(folder)
        a_file = os.path.join(folder, "file.txt")
        open(a_file, "w").close()
        home = desk.home.root
        cases = [
            ({"startFolder": folder}, folder),
            ({"startFolder": folder + "/"}, folder),
            ({"startFolder": os.path.join(folder, "missing")}, home),
            ({"startFolder": a_file}, home),
            ({"startFolder": "start here"}, home),  # relative: not taken from the working folder
            ({"startFolder": 7}, home),
            ({}, home),
        ]
        for args, shown in cases:
            desk.app.js("window.__picked = window.__KITBENCH__.invoke('dialog.pickFolder', %s)"
                        ".then(v => ({v}), e => ({e})); return true" % json.dumps(args))
            picker_shows(desk, shown, "started with %r" % args)
            cancel_picker(desk)
            answer = desk.app.js("return await window.__picked")
            expect(answer == {"v": None}, "%r: cancelling still answers null: %r" % (args, answer))


def chinese_locale():
    """A folder holding a compiled zh_CN.UTF-8 locale (for LOCPATH), made once per desktop; None
    when this system cannot make one (no localedef or no zh_CN locale source)."""
    if not shutil.which("localedef") or not os.path.exists("/usr/share/i18n/locales/zh_CN"):
        return None
    folder = os.path.join(os.environ[DESKTOP_VARIABLE], "locales")
    if not os.path.isdir(os.path.join(folder, "zh_CN.UTF-8")):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8",
                        os.path.join(folder, "zh_CN.UTF-8")], check=True, capture_output=True)
    return folder


def test_under_a_chinese_locale_the_picker_speaks_chinese_and_the_page_works():
    locales = chinese_locale()
    if locales is None:
        reason = ("no zh_CN locale can be made here (localedef and its zh_CN source are needed, "
                  "from Debian's locales)")
        # The test command runs every check; by hand, a machine without them skips this one.
        expect(os.environ.get("KITBENCH_CHECKS_MUST_RUN") != "1", reason)
        print("# %s; the Chinese picker is not checked" % reason)
        return

    def chinese(desk):
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            desk.home.env.pop(name, None)
        desk.home.env.update(LANG="zh_CN.UTF-8", LOCPATH=locales)

    with Desk(before_start=chinese) as desk:
        tree = os.path.join(desk.home.root, "目录")
        os.makedirs(tree)
        with open(os.path.join(tree, "数据.bin"), "wb") as out:
            out.write(b"x" * 2048)
        page(desk, "await open('disk'); click('#duPick'); return true")
        state = picker_shows(desk, desk.home.root, "under zh_CN")
        expect(state["accept"] == "打开(_O)" and state["cancel"] == "取消(_C)",
               "the picker's buttons: %r" % state)
        pick_folder(desk, tree)
        expect(summary(desk) == "目录 · 总计 2.0 KiB · 磁盘占用 %s · 1 个文件 · 0 个目录"
               % page_size(disk_of(tree)), "the scan under zh_CN: %r" % summary(desk))
        open_settings(desk)
        expect(current(desk) == "Alt + Shift + S", "the settings view reads its settings")


def main():
    return suite_main(globals(), "shortcut capture desktop")


if __name__ == "__main__":
    sys.exit(main())
