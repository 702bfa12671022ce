#!/usr/bin/env python3
"""Desktop tests of the clipboard history kept on this computer: the real application (through
the desktop harness) in a private X11 desktop, each test with a fresh home.

usage: clip_history_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import contextlib
import os
import sqlite3
import subprocess
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
import harness  # noqa: E402
from harness import PAGE_HELPERS, Desk, Lines, copy, expect, wait_for  # noqa: E402
from harness import suite_main  # noqa: E402

KEPT = {"shortcut": "alt+shift+s", "dbPath": None, "toolOrder": None,
        "clipHistory": {"keep": True, "limit": 200, "expiryDays": 0}}

# The view's items, top to bottom, as [preview, pinned], once the view shows `count` of them.
ITEMS = PAGE_HELPERS + """
if (!$('#cpList')) await open('clip');
await until(() => $$('#cpList .clip-item').length >= %d, '%d items in the view');
return $$('#cpList .clip-item').map(i => [i.querySelector('.clip-preview').textContent,
                                          i.classList.contains('pinned'), Number(i.dataset.id)]);
"""

CLICK_IN_ITEM = PAGE_HELPERS + """
if (!$('#cpList')) await open('clip');
const item = await until(() => $$('#cpList .clip-item').find(
    i => i.querySelector('.clip-preview').textContent === %s), 'the item');
item.querySelector('[data-act="%s"]').click();
return true;
"""

CLICK = PAGE_HELPERS + """
if (!$('#cpList')) await open('clip');
click(%s);
return true;
"""

# Clicks the view's capture button and answers the toast it shows.
CAPTURE = PAGE_HELPERS + """
if (!$('#cpList')) await open('clip');
$('#toast').textContent = '';
click('#cpCap');
return await until(() => $('#toast').textContent, 'a toast after the capture');
"""


def stored(desk):
    """The rows of the history table, oldest first, as (text, pinned)."""
    path = desk.home.path("kitbench.db")
    with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % path, uri=True)) as db:
        return db.execute("SELECT text, pinned FROM clip_history ORDER BY id").fetchall()


def items(desk, count):
    return [item[:2] for item in desk.app.js(ITEMS % (count, count))]


def file_holds(desk, text):
    """Whether the database file (with its journal) holds the bytes of `text` anywhere."""
    data = b""
    for name in ("kitbench.db", "kitbench.db-journal", "kitbench.db-wal"):
        path = desk.home.path(name)
        if os.path.exists(path):
            with open(path, "rb") as source:
                data += source.read()
    return text.encode() in data


def test_a_kept_history_comes_back_after_a_restart_in_order_with_its_pins():
    with Desk(settings=KEPT) as desk:
        for text in ("first copy", "second copy", "third copy"):
            copy(desk.home, text.encode())
        wait_for(lambda: stored(desk) == [("first copy", 0), ("second copy", 0),
                                          ("third copy", 0)], 60,
                 lambda: "the three copies in the table, not %r" % stored(desk))
        desk.app.js(CLICK_IN_ITEM % ('"second copy"', "pin"))
        wait_for(lambda: ("second copy", 1) in stored(desk), 60, "the pin in the table")

        desk.restart()
        shown = desk.app.js(ITEMS % (3, 3))
        expect([s[:2] for s in shown] == [["second copy", True], ["third copy", False],
                                          ["first copy", False]],
               "the pinned copy first, then the others newest first: %r" % shown)
        copy(desk.home, b"after the restart")
        after = desk.app.js(ITEMS % (4, 4))
        expect(after[1][:2] == ["after the restart", False], "the new copy heads the rest: %r"
               % after)
        ids = [item[2] for item in after]
        expect(len(set(ids)) == 4 and after[1][2] > max(s[2] for s in shown),
               "a new id above those read back: %r" % after)


def test_a_secret_copy_is_neither_shown_nor_stored():
    with Desk(settings=KEPT) as desk:
        copy(desk.home, b"before the secret")
        owner = desk.home.spawn([harness.BUILD.secret_owner, "hunter2-秘密-password"],
                                stdout=subprocess.PIPE, text=True)
        lines = Lines(owner.stdout)
        expect(lines.next(30, "the owner to take the clipboard") == "ready", "the owner is ready")
        served = lines.next(60, "the app to look at the secret mark")
        expect(served == "served x-kde-passwordManagerHint",
               "the mark is read first and the text never: %r" % served)
        # The view's capture button goes through the same watcher, so it refuses the secret
        # too (clicked until the watcher has finished looking at the mark).
        wait_for(lambda: desk.app.js(CAPTURE) == "剪贴板内容被标记为机密，未收录", 60,
                 "the capture button to refuse the secret copy")
        copy(desk.home, b"after the secret")
        wait_for(lambda: ("after the secret", 0) in stored(desk), 60, "the copy after it stored")
        expect(items(desk, 2) == [["after the secret", False], ["before the secret", False]],
               "the secret is not in the view")
        expect(stored(desk) == [("before the secret", 0), ("after the secret", 0)],
               "nor in the table: %r" % stored(desk))
        expect(not file_holds(desk, "hunter2-秘密-password"),
               "and its bytes are nowhere in the database file")


def test_a_paused_app_records_nothing():
    with Desk(settings=KEPT) as desk:
        copy(desk.home, b"before the pause")
        wait_for(lambda: stored(desk) == [("before the pause", 0)], 60, "the first copy stored")
        desk.app.js(CLICK % "'#cpPause'")
        wait_for(lambda: desk.app.js("return !document.querySelector('#cpPaused').hidden"), 30,
                 "the view to say recording is paused")
        copy(desk.home, b"copied while paused")
        desk.app.js(CLICK % "'#cpPause'")
        copy(desk.home, b"after the pause")
        wait_for(lambda: ("after the pause", 0) in stored(desk), 60, "the copy after the pause")
        expect(stored(desk) == [("before the pause", 0), ("after the pause", 0)],
               "nothing stored while paused: %r" % stored(desk))
        expect(items(desk, 2) == [["after the pause", False], ["before the pause", False]],
               "nothing shown from the pause either")
        expect(not file_holds(desk, "copied while paused"), "the paused copy is not in the file")


def test_nothing_is_written_until_the_user_keeps_the_history_and_turning_off_asks():
    with Desk() as desk:
        copy(desk.home, b"only in memory")
        expect(items(desk, 1) == [["only in memory", False]], "the copy in the view")
        expect(stored(desk) == [] and not file_holds(desk, "only in memory"),
               "nothing in the database while the history is not kept")

        turn = PAGE_HELPERS + """
await open('settings');
const want = %s;
// Once the view shows the setting as read, the other way round.
const keep = await until(() => $('#stClipKeep')?.checked === !want && $('#stClipKeep'),
                         'the setting as read');
keep.checked = want;
click('#stClipSave');
return true;"""
        desk.app.js(turn % "true")
        wait_for(lambda: stored(desk) == [("only in memory", 0)], 60,
                 "what is in memory to be stored once keeping starts")
        expect(desk.home.read_settings()["clipHistory"]["keep"] is True, "the setting saved")

        desk.app.js(turn % "false")
        asked = desk.app.js(PAGE_HELPERS + "return !$('#stClipAsk').hidden")
        expect(asked, "turning keeping off asks what becomes of the stored entries")
        expect(stored(desk) == [("only in memory", 0)], "nothing changes before the answer")
        desk.app.js(PAGE_HELPERS + "click('#stClipDrop'); return true")
        wait_for(lambda: stored(desk) == [], 60, "the stored entries deleted on that answer")
        # Off with the other numbers at their defaults is the default: the member goes.
        wait_for(lambda: "clipHistory" not in desk.home.read_settings(), 30,
                 "the setting saved as off")


def main():
    return suite_main(globals(), "desktop (clipboard history)")


if __name__ == "__main__":
    sys.exit(main())
