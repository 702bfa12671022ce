#!/usr/bin/env python3
"""Desktop tests of the snippet, clipboard, disk and settings views, and of the JSON tool's
background work on a large document: the real application
(through the desktop harness) in a private desktop, driven from its own page, from outside with
xclip and xdotool, and through the harness where the native folder picker asks for a folder.

usage: datatools_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import json
import os
import sqlite3
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
import harness  # noqa: E402
from kit import x11  # noqa: E402
from harness import Desk, copy, expect, paste, wait_for, wait_for_window  # noqa: E402
from harness import suite_main  # noqa: E402
from kit.x11 import CONTROL, SHIFT  # noqa: E402

PAGE = harness.PAGE_HELPERS


def page(desk, script, timeout=120):
    return desk.app.js(PAGE + script, timeout=timeout)


def click_at(desk, selector):
    """A real pointer click on an element, for what the page may only do on a user gesture."""
    box = page(desk, "const r = $(%s).getBoundingClientRect(); "
                     "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]"
               % json.dumps(selector))
    desk.home.run(["xdotool", "mousemove", "--window", str(desk.window), str(box[0]),
                   str(box[1]), "click", "1"])


def pick_folder(desk, folder):
    """Answers the native folder picker with `folder`, as going there and pressing Open does."""
    picker = wait_for_window("选择文件夹", desk.app.pid)
    desk.app.request("choose-folder", path=folder)
    wait_for(lambda: picker not in x11.find_windows("选择文件夹", desk.app.pid), 30,
             "the folder picker to close")


# ---- snippets --------------------------------------------------------------------------------

NEW_SNIPPET = """
await open('snippet');
click('#snNew');
setField('#snTitle', %(title)s); setField('#snSql', %(sql)s);
setField('#snNote', %(note)s); setField('#snTags', %(tags)s);
click('#snSave');
await until(() => $$('.snip-title').some(t => t.textContent === %(title)s), 'saved');
return $$('.snip-item').map(r => r.dataset.id);
"""


def new_snippet(desk, title, sql, note="", tags=""):
    return page(desk, NEW_SNIPPET % {k: json.dumps(v) for k, v in
                                     dict(title=title, sql=sql, note=note, tags=tags).items()})


def test_snippets_made_in_the_page_are_stored_and_survive_a_restart():
    with Desk() as desk:
        new_snippet(desk, "慢查询 <b>x</b>", "SELECT * FROM t WHERE a = 'it''s'",
                    note="先看索引", tags="巡检，发布,, 上线 ")
        ids = new_snippet(desk, "to delete", "DELETE FROM t")
        kept, doomed = ids[1], ids[0]
        page(desk, """
            click('.snip-item[data-id="%(k)s"] .snip-head');
            click('.snip-item[data-id="%(k)s"] [data-act="pin"]');
            await until(() => $('.snip-item[data-id="%(k)s"].pinned'), 'pinned');
            click('.snip-item[data-id="%(k)s"] [data-act="copy"]');
            click('.snip-item[data-id="%(d)s"] .snip-head');
            click('.snip-item[data-id="%(d)s"] [data-act="del"]');
            await until(() => !$('.snip-item[data-id="%(d)s"]'), 'deleted');
            return true""" % {"k": kept, "d": doomed})

        def stored():
            db = sqlite3.connect(desk.home.path("kitbench.db"))
            try:
                return db.execute("SELECT id, title, sql, note, tags, pinned, use_count "
                                  "FROM snippets").fetchall()
            finally:
                db.close()

        wait_for(lambda: stored() and stored()[0][6] == 1, 30, "the use to be counted")
        rows = stored()
        expect(rows == [(int(kept), "慢查询 <b>x</b>", "SELECT * FROM t WHERE a = 'it''s'",
                         "先看索引", "巡检, 发布, 上线", 1, 1)], "the database holds: %r" % rows)

        desk.restart()
        shown = page(desk, """
            await open('snippet');
            return $$('.snip-item').map(r => [r.dataset.id, r.classList.contains('pinned'),
              r.querySelector('.snip-title').textContent, r.querySelector('.snip-meta').textContent]);
        """)
        expect(shown == [[kept, True, "慢查询 <b>x</b>", "1 次 · 刚刚"]], "after a restart: %r" % shown)


# ---- clipboard -------------------------------------------------------------------------------

def test_clipboard_history_records_copies_and_copies_back():
    with Desk() as desk:
        page(desk, "await open('clip'); return true")
        copy(desk.home, b"SELECT id FROM orders")
        copy(desk.home, b'  {"a": [1, 2]}  ')
        copy(desk.home, "java.lang.IllegalStateException <img src=x onerror=alert(1)>".encode())
        badges = page(desk, """
            await until(() => $$('.clip-item').length === 3, 'three entries');
            return $$('.clip-item').map(i => [i.querySelector('.clip-badge').textContent,
                                              i.querySelector('.clip-preview').textContent]);""")
        expect(badges == [["堆栈", "java.lang.IllegalStateException <img src=x onerror=alert(1)>"],
                          ["JSON", ' {"a": [1, 2]} '], ["SQL", "SELECT id FROM orders"]],
               "classified: %r" % badges)
        expect(page(desk, "return $$('img').length") == 0, "texts stay text")

        click_at(desk, '.clip-item:nth-child(3) [data-act="copy"]')
        wait_for(lambda: paste(desk.home) == "SELECT id FROM orders", 30,
                 lambda: "the entry copied back, not %r" % paste(desk.home))
        # The watcher sees the copy as a new text and records it again at the head.
        wait_for(lambda: page(desk, "return $$('.clip-item').length") == 4, 30,
                 "the copy to come back as a new entry")


# ---- disk ------------------------------------------------------------------------------------

def make_tree(root):
    """A small tree with a link that must not count; returns (bytes, files) as du would add."""
    sizes = {"a.txt": 10, "sub/b.bin": 3000, "sub/deep/c": 123456, "sub/deep/d": 0, "e f": 77}
    for name, size in sizes.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"z" * size)
    os.makedirs(os.path.join(root, "empty"))
    os.symlink(os.path.join(root, "sub"), os.path.join(root, "loop"))
    os.symlink(os.path.join(root, "sub", "deep", "c"), os.path.join(root, "c-link"))
    total = files = 0
    for folder, dirs, names in os.walk(root):  # os.walk does not follow links into folders
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                total += os.lstat(path).st_size
                files += 1
    return total, files


def size_text(n):
    """The page's size notation, for totals above 100 KiB and below 1 MiB."""
    assert 100 * 1024 <= n < 1024 * 1024
    return "%d KiB" % int(n / 1024 + 0.5)


def test_disk_scan_of_a_real_tree_matches_the_arithmetic():
    with Desk() as desk:
        tree = os.path.join(desk.home.root, "scan-me")
        total, files = make_tree(tree)
        page(desk, "await open('disk'); click('#duPick'); return true")
        pick_folder(desk, tree)
        info = page(desk, """
            await until(() => $('#duInfo').textContent.includes('总计'), 'the summary');
            return $('#duInfo').textContent;""")
        expect(info == "scan-me · 总计 %s · 磁盘占用 %s · %d 个文件 · 3 个目录"
               % (size_text(total), harness.page_size(harness.disk_of(tree)), files),
               "summary %r for %d bytes" % (info, total))
        rows = page(desk, "return $$('#duRows .du-row').map(r => r.dataset.name)")
        expect(rows == ["sub", "e f", "a.txt", "empty"], "rows by size, links left out: %r" % rows)
        top = page(desk, "return $$('#duTop .du-top-path').map(p => p.textContent)")
        expect(top == ["sub/deep/c", "sub/b.bin", "e f", "a.txt", "sub/deep/d"], repr(top))


def test_a_picked_folder_whose_name_is_not_utf8_arrives_with_replacement_characters():
    def latin1_file_names(desk):
        # The picker then turns "café" into the name's Latin-1 bytes on disk.
        desk.home.env["G_FILENAME_ENCODING"] = "ISO-8859-1"

    with Desk(before_start=latin1_file_names) as desk:
        parent = os.path.join(desk.home.root, "pick")
        os.makedirs(os.path.join(parent.encode(), b"caf\xe9"))
        page(desk, "window.__picked = window.__KITBENCH__.invoke('dialog.pickFolder')"
                   ".then(v => ({v}), e => ({e})); return true")
        pick_folder(desk, os.path.join(parent, "café"))
        picked = page(desk, "return await window.__picked")
        expect(picked == {"v": parent + "/caf\ufffd"}, "the picked path: %r" % picked)


def test_scan_progress_lines_show_while_a_big_scan_runs():
    with Desk() as desk:
        tree = os.path.join(desk.home.root, "many")
        for d in range(6):
            os.makedirs(os.path.join(tree, "d%d" % d))
            for f in range(2000):
                open(os.path.join(tree, "d%d" % d, "f%d" % f), "wb").close()
        page(desk, """
            await open('disk');
            window.__lines = [];
            new MutationObserver(() => window.__lines.push($('#duInfo').textContent))
              .observe($('#duInfo'), {childList: true, characterData: true, subtree: true});
            click('#duPick'); return true""")
        pick_folder(desk, tree)
        lines = page(desk, """
            await until(() => $('#duInfo').textContent.includes('总计'), 'the summary');
            return window.__lines;""")
        progress = [line for line in lines if line.startswith("扫描中")]
        grouped = ["0", "5,000", "10,000"]
        # The folder being scanned, then with the count of files so far.
        expect(progress == ["扫描中… " + tree] +
               ["扫描中… %s · 已处理 %s 个文件" % (tree, n) for n in grouped],
               "progress lines, counts with grouped digits: %r" % progress)


# ---- settings --------------------------------------------------------------------------------

CAPTURE = """
await open('settings');
await until(() => $('#stSc').textContent !== '—', 'settings read');
click('#stScEdit');
const box = $('#stCapBox');
for (const k of %s) box.dispatchEvent(new KeyboardEvent('keydown', Object.assign({bubbles: true, cancelable: true}, k)));
box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
await until(() => $('#stScCap').hidden || $('#stScErr').textContent, 'an answer');
return [$('#stSc').textContent, $('#stScErr').textContent, $('#stCapBox').textContent];
"""


def capture(desk, *keys):
    return page(desk, CAPTURE % json.dumps(list(keys)))


def keyboard_given_back(desk):
    """While the capture row is open the window holds the whole keyboard, so that presses are
    recorded instead of reaching their global shortcuts; waits until it has let go."""
    wait_for(lambda: not desk.x.keyboard_held_by_other(), 30,
             "the window to give the keyboard back once the capture row closed")


def test_shortcut_from_the_page_toggles_the_window_and_a_taken_one_is_refused():
    with Desk() as desk:
        shown = capture(desk, {"key": "Control", "ctrlKey": True},
                        {"key": "k", "ctrlKey": True, "altKey": True})
        expect(shown == ["Ctrl + Alt + K", "", "Ctrl + Alt + K"], "saved: %r" % shown)
        expect(desk.home.read_settings()["shortcut"] == "ctrl+alt+k", "the settings file")
        keyboard_given_back(desk)
        desk.press_toggles("ctrl+alt+k", "the new combination")
        desk.press_toggles("ctrl+alt+k", "the new combination, again")

        expect(desk.home.x_client().grab(CONTROL | SHIFT, "j"), "another program holds ctrl+shift+j")
        refused = capture(desk, {"key": "J", "ctrlKey": True, "shiftKey": True})
        expect(refused[0] == "Ctrl + Alt + K", "the old one stays shown: %r" % refused)
        expect(refused[1].startswith("快捷键注册失败（可能被其他程序占用）：")
               and refused[1].endswith(" —— 请重新录入"), "the error line: %r" % refused[1])
        expect(refused[2] == "注册失败，重新按下组合…", refused[2])
        page(desk, "click('#stScCancel'); return true")
        keyboard_given_back(desk)
        desk.press_toggles("ctrl+alt+k", "the old combination, still working")


def test_moving_the_database_from_the_page():
    with Desk() as desk:
        new_snippet(desk, "moves along", "SELECT 42")
        target = os.path.join(desk.home.root, "new place")
        os.makedirs(target)
        page(desk, """
            await open('settings');
            await until(() => $('#stDb').textContent.endsWith('kitbench.db'), 'settings read');
            click('#stMigrate'); return true""")
        pick_folder(desk, target)
        moved = os.path.join(target, "kitbench.db")
        shown = page(desk, """
            await until(() => $('#stDb').textContent === %s, 'the new path');
            return $('#stDb').textContent;""" % json.dumps(moved))
        expect(shown == moved and os.path.exists(moved), "the database moved: %r" % shown)
        expect(desk.home.read_settings()["dbPath"] == moved, "the settings file names it")
        titles = page(desk, """
            await open('snippet'); return $$('.snip-title').map(t => t.textContent);""")
        expect(titles == ["moves along"], "the moved library is listed: %r" % titles)


# ---- JSON tool ---------------------------------------------------------------------------------

def test_a_large_json_document_is_formatted_in_a_worker_served_by_the_app():
    # The worker's script comes from the app's own scheme like every page file; the job bar shows
    # "running" only while a worker runs (the page does the work itself when none can start).
    with Desk() as desk:
        answer = page(desk, """
            await open('json');
            const rows = [];
            for (let i = 0; i < 60000; i += 1) rows.push(JSON.stringify({ id: i, name: '客户 ' + i, tags: ['a', 'b'] }));
            const text = '{"data":[' + rows.join(',') + ']}';
            const data = new DataTransfer();
            data.setData('text/plain', text);
            $('#jsonIn').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
            click('#jfmtRun');
            const state = $('#jfmtJob').dataset.state;
            await until(() => $('#jfmtJob').dataset.state !== 'running', 'the format to finish');
            const shown = $('#jfmtOut').textContent.slice(0, 30);
            // The tree of a large document is parsed and walked in a worker too.
            click('#jfmtTreeOn');
            await until(() => document.querySelectorAll('#jtBox .jt-row').length >= 2, 'the tree to show its first rows');
            const treeRows = [...document.querySelectorAll('#jtBox .jt-row')].slice(0, 3).map((r) => r.textContent);
            // Each worker holds a lock of its own name and the page waits for it: how a worker
            // that ends without a word is noticed.
            const locks = navigator.locks ? await navigator.locks.query() : { held: [], pending: [] };
            const roles = (list) => list.map((l) => l.name.split('-').slice(0, 2).join('-')).sort();
            const watch = roles(locks.held).join(' ') + ' / ' + roles(locks.pending).join(' ');
            return [state + ' ' + $('#jfmtJob').dataset.state, $('#jfmtInfo').textContent, JSON.stringify(JSON.parse(text), null, 2).length, $('#jfmtAlert').textContent, shown, treeRows, watch];
            """)
        state, info, length, alert, shown, rows, watch = answer
        # "running idle" would say the worker could not start and the page did the work itself.
        expect(state == "running done", "the format ran in a worker: the job bar went %r" % state)
        expect(alert == "", "no failure line: %r" % alert)
        expect(info == "有效 JSON · {:,} 字符".format(length), "the formatted length: %r" % info)
        expect(shown == '{\n  "data": [\n    {\n      "id"', "the start of the output on screen: %r" % shown)
        expect(rows == ["$:{1}", '"data":[60,000]'], "the tree's first rows: %r" % rows)
        expect(watch == "kitbench-job kitbench-tree / kitbench-job kitbench-tree",
               "the job's and the tree's workers hold their locks and the page waits on both: %r" % watch)


def main():
    return suite_main(globals(), "datatools desktop")


if __name__ == "__main__":
    sys.exit(main())
