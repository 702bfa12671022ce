#!/usr/bin/env python3
"""Desktop tests of stopping a folder scan: through the bridge, and with the disk view's stop
button, in the real application in a private desktop.

usage: disk_view_test.py BUILD_DIR [NAME_SUBSTRING...]"""

import json
import os
import sys
import time

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
import harness  # noqa: E402
from kit import x11  # noqa: E402
from harness import Desk, expect, wait_for, wait_for_window  # noqa: E402
from harness import suite_main  # noqa: E402

PAGE = harness.PAGE_HELPERS

STOPPED = "扫描已停止"


def page(desk, script, timeout=120):
    return desk.app.js(PAGE + script, timeout=timeout)


def pick_folder(desk, folder):
    """Answers the native folder picker with `folder`, as going there and pressing Open does."""
    picker = wait_for_window("选择文件夹", desk.app.pid)
    desk.app.request("choose-folder", path=folder)
    wait_for(lambda: picker not in x11.find_windows("选择文件夹", desk.app.pid), 30,
             "the folder picker to close")


def make_wide_tree(root, folders=150, files=1000):
    """Empty files enough that a scan runs long after its first progress event."""
    for d in range(folders):
        folder = os.path.join(root, "d%03d" % d)
        os.makedirs(folder)
        for f in range(files):
            os.close(os.open(os.path.join(folder, "f%d" % f), os.O_CREAT | os.O_WRONLY, 0o644))
    return folders * files


def test_stop_scan_ends_the_running_scan_and_no_progress_follows():
    with Desk() as desk:
        tree = os.path.join(desk.home.root, "wide")
        total = make_wide_tree(tree)
        small = os.path.join(desk.home.root, "small")
        os.makedirs(small)
        with open(os.path.join(small, "one"), "wb") as out:
            out.write(b"x" * 5)
        outcome = page(desk, """
            const log = [];
            await window.__KITBENCH__.listen('scan-progress', n => log.push(n));
            const scan = window.__KITBENCH__.invoke('scan_directory', {path: %s})
              .then(v => ({files: v.files}), e => ({error: e}));
            await until(() => log.includes(5000), 'the progress event for 5000 files');
            const stopped = await window.__KITBENCH__.invoke('stop_scan');
            const result = await scan;
            const atAnswer = log.length;
            // Anything still on its way would arrive within this second.
            await new Promise(r => setTimeout(r, 1000));
            const again = await window.__KITBENCH__.invoke('stop_scan');
            const next = await window.__KITBENCH__.invoke('scan_directory', {path: %s});
            return {stopped, result, atAnswer, log, again, next: next.files};""" % (
            json.dumps(tree), json.dumps(small)), timeout=180)
        expect(outcome["stopped"] is True, "stop_scan found the scan running: %r" % outcome)
        expect(outcome["result"] == {"error": STOPPED},
               "the stopped scan's call fails with the stop message: %r" % outcome["result"])
        log = outcome["log"]
        expect(log[:2] == [0, 5000], "progress began as usual: %r" % log[:5])
        expect(max(log[:outcome["atAnswer"]]) < total, "the walk did not reach its end: %r" % log)
        # Only the next scan's own start may follow the stopped scan's answer.
        expect(log[outcome["atAnswer"]:] == [0], "events after the stop: %r" % log)
        expect(outcome["again"] is False, "nothing is left running after the stop")
        expect(outcome["next"] == 1, "a later scan runs whole: %r" % outcome["next"])


def test_the_stop_button_ends_a_scan_and_the_last_result_stays():
    with Desk() as desk:
        small = os.path.join(desk.home.root, "small")
        os.makedirs(os.path.join(small, "sub"))
        with open(os.path.join(small, "sub", "a.bin"), "wb") as out:
            out.write(b"z" * 300)
        tree = os.path.join(desk.home.root, "wide")
        make_wide_tree(tree)

        page(desk, "await open('disk'); click('#duPick'); return true")
        pick_folder(desk, small)
        summary = page(desk, """
            await until(() => $('#duInfo').textContent.includes('总计'), 'the first summary');
            return $('#duInfo').textContent;""")
        expect(summary == "small · 总计 300 B · 磁盘占用 %s · 1 个文件 · 1 个目录"
               % harness.page_size(harness.disk_of(small)), "summary %r" % summary)
        # Between scans the stop button keeps its place but shows nothing and takes no click.
        expect(page(desk, "return $('#duStop').classList.contains('du-idle')") is True,
               "no stop button between scans")

        # The stop is pressed in the same turn as the first progress line is drawn: a scan this
        # size runs on long after that, however fast the machine.
        page(desk, """
            window.__lines = [];
            window.__stop = null;
            $('#toast').textContent = '';  // the first scan's toast
            new MutationObserver(() => {
              const line = $('#duInfo').textContent;
              window.__lines.push(line);
              if (window.__stop || !line.includes('已处理')) return;
              const visible = !$('#duStop').classList.contains('du-idle');
              $('#duStop').focus();
              window.__stop = {visible, focused: document.activeElement === $('#duStop')};
              click('#duStop');
            }).observe($('#duInfo'), {childList: true, characterData: true, subtree: true});
            click('#duPick'); return true""")
        pick_folder(desk, tree)
        shown = page(desk, """
            await until(() => window.__stop, 'the first progress line');
            await until(() => $('#duStop').classList.contains('du-idle'), 'the stop button to go');
            return window.__stop;""")
        expect(shown == {"visible": True, "focused": True},
               "the stop button showed while scanning and takes the focus: %r" % shown)
        # Let the stopped call end and anything late arrive, then look again.
        time.sleep(2)
        after = page(desk, """
            return {info: $('#duInfo').textContent, toast: $('#toast').textContent,
                    rows: $$('#duRows .du-row').map(r => r.dataset.name),
                    lines: window.__lines};""")
        stopped = "已停止扫描 %s · 仍显示 %s 的结果" % (tree, small)
        expect(after["info"] == stopped,
               "the line says the scan stopped and which result is shown: %r" % after["info"])
        expect(after["rows"] == ["sub"], "the last result stays drawn: %r" % after["rows"])
        expect("扫描失败" not in after["toast"] and "扫描完成" not in after["toast"],
               "no toast for the stopped scan: %r" % after["toast"])
        last_progress = max(i for i, line in enumerate(after["lines"]) if line.startswith("扫描中"))
        expect(all(line == stopped for line in after["lines"][last_progress + 1:]),
               "nothing but the stopped line after the stop: %r" % after["lines"][-5:])


NO_TRASH = "此位置所在的文件系统没有回收站，未做任何改动"


def write_bytes(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"k" * size)


def trash_row(desk, name):
    """Presses a row's trash button and answers its question; the question's text."""
    return page(desk, """
        click(%s);
        await until(() => $('.du-confirm'), 'the question before the move');
        const question = $('.du-confirm-text').textContent;
        click('.du-confirm [data-answer="yes"]');
        await until(() => !$('.du-confirm'), 'the question to close');
        return question;""" % json.dumps(
        '#duRows .du-row[data-name="%s"] [data-act="trash"]' % name))


def test_trash_moves_a_file_and_a_folder_into_the_desktop_trash():
    with Desk() as desk:
        tree = os.path.join(desk.home.root, "tidy")
        write_bytes(os.path.join(tree, "big.bin"), 3072)
        write_bytes(os.path.join(tree, "old", "a.txt"), 100)
        write_bytes(os.path.join(tree, "keep"), 7)
        page(desk, "await open('disk'); click('#duPick'); return true")
        pick_folder(desk, tree)
        page(desk, "await until(() => $('#duInfo').textContent.includes('总计'), 'the summary'); "
                   "return true")

        question = trash_row(desk, "big.bin")
        expect(question == "将文件“big.bin”移到回收站？\n大小：3.0 KiB\n完整路径：%s"
               % os.path.join(tree, "big.bin"), "the question names the item: %r" % question)
        summary = page(desk, """
            await until(() => $('#duInfo').textContent.includes('总计 107 B'), 'the lower total');
            return $('#duInfo').textContent;""")
        expect(summary == "tidy · 总计 107 B · 磁盘占用 %s · 2 个文件 · 1 个目录"
               % harness.page_size(harness.disk_of(tree)), "summary %r" % summary)
        question = trash_row(desk, "old")
        expect(question.startswith("将目录（含 1 个文件）“old”移到回收站？"), "question %r" % question)
        rows = page(desk, """
            await until(() => $('#duInfo').textContent.includes('总计 7 B'), 'the lowest total');
            return $$('#duRows .du-row').map(r => r.dataset.name);""")
        expect(rows == ["keep"], "only the kept file is left: %r" % rows)

        trash = os.path.join(desk.home.root, "data", "Trash")
        for name, path in (("big.bin", os.path.join(tree, "big.bin")),
                           ("old", os.path.join(tree, "old"))):
            expect(not os.path.exists(path), "%s left its folder" % name)
            expect(os.path.exists(os.path.join(trash, "files", name)), "%s is in the trash" % name)
            with open(os.path.join(trash, "info", name + ".trashinfo"), encoding="utf-8") as info:
                text = info.read()
            expect("Path=%s" % path in text, "the trash knows where %s came from: %r" % (name, text))
        expect(os.path.getsize(os.path.join(trash, "files", "old", "a.txt")) == 100,
               "the folder went whole")


def test_trash_is_refused_where_the_file_system_has_no_trash():
    shm = "/dev/shm"
    if not os.path.ismount(shm):
        print("SKIP: no file system mounted on /dev/shm")
        return
    import tempfile
    with Desk() as desk, tempfile.TemporaryDirectory(dir=shm) as tree:
        write_bytes(os.path.join(tree, "f"), 10)
        outcome = page(desk, """
            await window.__KITBENCH__.invoke('scan_directory', {path: %s});
            return await window.__KITBENCH__.invoke('trash_item', {root: %s, names: ['f']})
              .then(v => ({answer: v}), e => ({error: e}));""" % (json.dumps(tree), json.dumps(tree)))
        expect(outcome.get("error", "").startswith(NO_TRASH), "the move is refused: %r" % outcome)
        expect(os.path.getsize(os.path.join(tree, "f")) == 10, "the file is where it was")


def test_excluded_folders_are_left_out_and_one_folder_is_walked_again():
    with Desk() as desk:
        tree = os.path.join(desk.home.root, "proj")
        write_bytes(os.path.join(tree, "src", "main.c"), 100)
        write_bytes(os.path.join(tree, "cache", "blob"), 5000)
        saved = desk.app.ok("set_excluded_folders", {"folders": [os.path.join(tree, "cache"), ""]})
        expect(saved == [os.path.join(tree, "cache")], "the list is kept without blanks: %r" % saved)
        expect(desk.home.read_settings().get("excludedFolders") == saved,
               "the list is in the settings file")

        page(desk, "await open('disk'); click('#duPick'); return true")
        pick_folder(desk, tree)
        summary = page(desk, """
            await until(() => $('#duInfo').textContent.includes('总计'), 'the summary');
            return $('#duInfo').textContent;""")
        expect(summary == "proj · 总计 100 B · 磁盘占用 %s · 1 个文件 · 1 个目录 · 未扫描 1 个排除的目录"
               % harness.page_size(harness.disk_of(os.path.join(tree, "src"))),
               "the summary says what was left out: %r" % summary)

        # A file added after the scan shows once its folder alone is walked again.
        write_bytes(os.path.join(tree, "src", "extra.c"), 50)
        summary = page(desk, """
            click('#duRows .du-row[data-name="src"] [data-act="rescan"]');
            await until(() => $('#duInfo').textContent.includes('总计 150 B'), 'the new total');
            return $('#duInfo').textContent;""")
        expect(summary == "proj · 总计 150 B · 磁盘占用 %s · 2 个文件 · 1 个目录 · 未扫描 1 个排除的目录"
               % harness.page_size(harness.disk_of(os.path.join(tree, "src"))),
               "the totals above the folder follow: %r" % summary)


def main():
    return suite_main(globals(), "disk view desktop")


if __name__ == "__main__":
    sys.exit(main())
