"""Desktop tests: the real kitbench executable and the harness (the same application plus a
control channel) in a private desktop, each test with a fresh home.

Usage: desktop_tests.py <build-dir> [test-name-substring...]
"""

import json
import os
import resource
import subprocess
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this folder, and tests/ for the kit
import harness  # noqa: E402
from kit import x11  # noqa: E402
from harness import (TITLE, Harness, Home, Process, close_window, expect, stays,  # noqa: E402
                     wait_for, wait_for_window)
from harness import suite_main  # noqa: E402


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


DAMAGED = b"this is not a database\x00\x01\x02" + bytes(range(256)) * 20


def drawn(window, shot):
    """Screenshots the screen into `shot`; true when the window shows more than one flat colour
    (the page has been drawn)."""
    x, y, width, height = x11.geometry(window)
    subprocess.run(["import", "-window", "root", shot], check=True)
    spread = subprocess.run(["/usr/bin/convert", shot, "-crop", f"{width}x{height}+{x}+{y}",
                             "-format", "%[fx:standard_deviation]", "info:"],
                            capture_output=True, text=True, check=True).stdout
    return float(spread) > 0.02


# --- tests -------------------------------------------------------------------------------------

def test_first_start_creates_database_and_centres_window(home):
    app = Process(home, [harness.BUILD.kitbench])
    window = wait_for_window(TITLE, app.pid)
    screen_w, screen_h = x11.screen_size()

    def centred():
        x, y, width, height = x11.geometry(window)
        return ((width, height) == (1160, 780) and abs(x - (screen_w - width) // 2) <= 1
                and abs(y - (screen_h - height) // 2) <= 1)

    wait_for(centred, 30, lambda: "a 1160x780 window in the middle of the screen, not %r"
             % (x11.geometry(window),))
    database = home.path("kitbench.db")
    wait_for(lambda: os.path.exists(database) and os.path.getsize(database) > 0, 30,
             "the database file")
    expect(not os.path.exists(home.path("settings.json")), "no settings file on a first start")
    os.makedirs(harness.BUILD.artifacts, exist_ok=True)
    shot = os.path.join(harness.BUILD.artifacts, "first-start.png")
    wait_for(lambda: drawn(window, shot), 60, "the page to be drawn in the window", step=0.3)
    close_window(window, lambda: not app.running(), "the window to close and the app to end")
    expect(app.wait_exit() == 0, lambda: "exit status %s" % app.proc.returncode)


def test_window_cannot_shrink_below_minimum_and_grows_freely(home):
    app = Harness(home)
    window = wait_for_window(TITLE, app.pid)
    for asked, expected in [((300, 200), (720, 560)), ((700, 900), (720, 900)),
                            ((1500, 1000), (1500, 1000))]:
        app.request("resize", width=asked[0], height=asked[1])
        wait_for(lambda: x11.geometry(window)[2:] == expected, 30,
                 lambda: "%r asked to give %r, not %r" % (asked, expected, x11.geometry(window)))


def test_page_close_button_ends_with_status_zero(home):
    app = Harness(home)
    # The process may end before the answer reaches the page, so nothing waits for it.
    app.send({"cmd": "eval", "script": "window.__KITBENCH__.invoke('window.close')"})
    expect(app.wait_exit() == 0, lambda: "exit status %s" % app.proc.returncode)


def test_damaged_configured_database_falls_back_and_stays_untouched(home):
    bad = os.path.join(home.root, "elsewhere", "snippets.db")
    os.makedirs(os.path.dirname(bad))
    with open(bad, "wb") as out:
        out.write(DAMAGED)
    home.write_settings({"shortcut": "alt+shift+s", "dbPath": bad})
    settings_before = read_bytes(home.path("settings.json"))
    app = Harness(home)
    try:
        wait_for_window("Kitbench 数据库", app.pid)
        assert app.ok("list_snippets") == []
        saved = app.ok("save_snippet", {"snippet": snippet("kept in the default place")})
        assert saved["id"] >= 1
        assert os.path.getsize(home.path("kitbench.db")) > 0
        assert read_bytes(bad) == DAMAGED
        assert read_bytes(home.path("settings.json")) == settings_before
        # The file in use is reported, while the settings file keeps naming the configured one.
        assert app.ok("get_settings")["dbPath"] == home.path("kitbench.db")
    finally:
        app.kill()
    assert read_bytes(bad) == DAMAGED
    assert os.listdir(os.path.dirname(bad)) == ["snippets.db"]


def test_damaged_default_database_ends_start_up_and_stays_untouched(home):
    # The default place alone, then a configured place that fails before the default one does.
    configured = os.path.join(home.root, "elsewhere", "snippets.db")
    for settings in [None, {"shortcut": "alt+shift+s", "dbPath": configured}]:
        damaged = [home.path("kitbench.db")] + ([configured] if settings else [])
        for path in damaged:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(DAMAGED)
        if settings:
            home.write_settings(settings)
        app = Process(home, [harness.BUILD.kitbench])
        try:
            box = wait_for_window("Kitbench 启动失败", app.pid)
            close_window(box, lambda: not app.running(), "the box to close and the app to end")
            assert app.wait_exit() != 0
            assert "Kitbench 启动失败: " in app.stderr(), app.stderr()
            for path in damaged:
                assert path in app.stderr(), (path, app.stderr())
        finally:
            app.kill()
        for path in damaged:
            assert read_bytes(path) == DAMAGED, path
        expected = ["kitbench.db"] + (["settings.json"] if settings else [])
        assert sorted(os.listdir(home.app_dir)) == expected


def test_calls_before_set_up_ends_are_answered_after_it(home):
    app = Harness(home, "--hold-setup")
    app.js("window.__early = []; for (const op of ['list_snippets', 'get_settings'])"
           " window.__KITBENCH__.invoke(op).then(v => __early.push([op, v]),"
           " e => __early.push([op, 'failed: ' + e]));")
    early = lambda: app.js("return window.__early")
    stays(lambda: early() == [], 1.0, lambda: "no answers while set-up is held: %r" % early())
    assert not os.path.exists(home.path("kitbench.db"))
    app.request("release-setup")
    wait_for(lambda: len(early()) == 2, 30, lambda: "both answers after set-up: %r" % early())
    # Two calls made together are two requests, which the web view may pass on in either order.
    answered = dict(early())
    assert sorted(answered) == ["get_settings", "list_snippets"], answered
    assert answered["list_snippets"] == [], answered
    assert answered["get_settings"]["shortcut"] == "alt+shift+s", answered


def snippet(title, sql="SELECT 1", snippet_id=0):
    return {"id": snippet_id, "title": title, "sql": sql, "note": "", "tags": "t", "pinned": False,
            "useCount": 0, "lastUsed": None, "created": 0, "updated": None}


def test_all_nine_commands_through_the_bridge(home):
    tree = os.path.join(home.root, "tree")
    os.makedirs(os.path.join(tree, "sub"))
    for name, size in [("a.txt", 10), ("sub/b.bin", 300)]:
        with open(os.path.join(tree, name), "wb") as out:
            out.write(b"x" * size)
    new_dir = os.path.join(home.root, "moved")
    os.makedirs(new_dir)
    app = Harness(home)
    assert app.ok("list_snippets") == []
    stored = app.ok("save_snippet", {"snippet": snippet("第一条 \"quoted\"", "SELECT '</script>'")})
    assert stored["title"] == "第一条 \"quoted\"" and stored["sql"] == "SELECT '</script>'"
    assert app.ok("snippet_used", {"id": stored["id"]}) is None
    listed = app.ok("list_snippets")
    assert [(s["id"], s["useCount"]) for s in listed] == [(stored["id"], 1)]
    assert app.ok("delete_snippet", {"id": stored["id"]}) is None
    assert app.ok("list_snippets") == []
    assert app.invoke("delete_snippet", {}) == {"error": "invalid args `id` for command "
                                                "`delete_snippet`: command delete_snippet "
                                                "missing required key id"}

    scanned = app.ok("scan_directory", {"path": tree})
    assert scanned["size"] == 310 and scanned["files"] == 2, scanned
    assert app.invoke("scan_directory", {"path": ""}) == {"error": "不是有效目录："}

    info = app.ok("get_settings")
    assert info["shortcut"] == "alt+shift+s" and info["configPath"] == home.path("settings.json")
    assert app.ok("set_shortcut", {"shortcut": "alt+shift+s"}) is None
    refused = app.invoke("set_shortcut", {"shortcut": "alt+shift"})
    assert refused["error"].startswith("快捷键注册失败（可能被其他程序占用）："), refused
    assert app.ok("set_tool_order", {"order": ["json", "disk"]}) is None
    assert home.read_settings()["toolOrder"] == ["json", "disk"]

    moved = app.ok("migrate_db", {"newDir": new_dir})
    assert moved == os.path.join(new_dir, "kitbench.db") and os.path.exists(moved)
    assert app.ok("get_settings")["dbPath"] == moved


def test_other_origins_and_operations_outside_the_grant_are_refused(home):
    app = Harness(home)
    for op in ["window.hide", "List_Snippets", "fs.readFile", "__proto__"]:
        answer = app.invoke(op)
        assert answer == {"error": f'refused: operation "{op}" is not in the permission grant'}, answer
    # A sandboxed frame has an origin of its own; its direct call must not reach the back end.
    outcome = app.js("""
        const frame = document.createElement('iframe');
        frame.sandbox = 'allow-scripts';
        frame.srcdoc = '<script>fetch("kitbench://app/__bridge/invoke/save_snippet", {method: "POST",' +
          ' body: JSON.stringify({snippet: {id: 0, title: "x", sql: "x", note: "", tags: "",' +
          ' pinned: false, useCount: 0, created: 0}})}).then(r => r.status, e => "blocked")' +
          '.then(s => parent.postMessage(String(s), "*"))</scr' + 'ipt>';
        const done = new Promise(resolve => addEventListener('message', e => resolve(e.data), {once: true}));
        document.body.appendChild(frame);
        const status = await done;
        frame.remove();
        return status;""")
    assert outcome in ("blocked", "403"), outcome
    assert app.ok("list_snippets") == []
    wait_for(lambda: "refused: bridge calls are accepted only from the app's own pages"
             in app.stderr(), 30, lambda: "the refusal on stderr: %r" % app.stderr())
    # The bridge object exists in the main frame only, and the page cannot replace it.
    assert app.js("""
        const frame = document.createElement('iframe');
        frame.srcdoc = '<p>inner</p>';
        const loaded = new Promise(resolve => frame.onload = resolve);
        document.body.appendChild(frame);
        await loaded;
        const inner = frame.contentWindow.__KITBENCH__;
        frame.remove();
        window.__KITBENCH__ = null;
        return [typeof inner, Object.isFrozen(window.__KITBENCH__), typeof window.__KITBENCH__.invoke];
        """) == ["undefined", True, "function"]


def test_view_never_navigates_away_from_the_app(home):
    app = Harness(home)
    app.js("window.__marker = 'still here'; location.href = 'https://example.com/';")
    app.js("const a = document.createElement('a'); a.href = 'file:///etc/passwd';"
           " document.body.appendChild(a); a.click();")
    assert app.js("return String(window.open('https://example.com/'))") == "null"
    stays(lambda: app.request("uri") == "kitbench://app/index.html", 1.0,
          lambda: "the view stays on the app, not on %r" % app.request("uri"))
    assert app.js("return window.__marker") == "still here"
    assert app.invoke("opener.openUrl", {"url": "file:///etc/passwd"}) == {
        "error": "refused: only http, https, mailto and tel addresses can be opened"}


def test_event_payload_arrives_intact_and_runs_nothing(home):
    app = Harness(home)
    app.js("window.__got = []; await window.__KITBENCH__.listen('kitbench-test',"
           " p => __got.push(p));")
    got = lambda: app.js("return window.__got")
    tricky = ("a\"b'c`d\\e</script><script>window.__ran = 1</script>\n\r\u2028\u2029"
              "${window.__ran = 2}\"); window.__ran = 3; (\"")
    for payload in [tricky, {"nested": [tricky, 1, None]}]:
        app.request("emit", event="kitbench-test", payload=json.dumps(payload))
    wait_for(lambda: len(got()) >= 2, 30, lambda: "both events: %r" % got())
    assert got() == [tricky, {"nested": [tricky, 1, None]}], got()
    assert app.js("return typeof window.__ran") == "undefined"
    # Unlisten stops delivery: events arrive in order, so once a later one is in, an "x" would be.
    app.js("const off = await window.__KITBENCH__.listen('x', p => __got.push(p)); off();")
    app.request("emit", event="x", payload="1")
    app.request("emit", event="kitbench-test", payload=json.dumps("after"))
    wait_for(lambda: len(got()) >= 3, 30, lambda: "the event after the unlisten: %r" % got())
    assert got()[2:] == ["after"], got()


def test_scan_progress_arrives_while_the_scan_runs(home):
    tree = os.path.join(home.root, "big")
    for d in range(12):
        folder = os.path.join(tree, f"d{d}")
        os.makedirs(folder)
        for f in range(1000):
            open(os.path.join(folder, f"f{f}"), "wb").close()
    app = Harness(home)
    log = app.js("""
        const log = [];
        const off = await window.__KITBENCH__.listen('scan-progress', n => log.push(n));
        const node = await window.__KITBENCH__.invoke('scan_directory', {path: %s});
        log.push('answer:' + node.files);
        off();
        return log;""" % json.dumps(tree), timeout=120)
    assert log[-1] == "answer:12000", log
    assert log[:-1] == [0, 5000, 10000], log


def test_large_answer_is_handed_over_whole_and_intact(home):
    # Names with two-, three- and four-byte characters and JSON escapes make an answer of about
    # a megabyte, well above the size from which answers are handed over in one piece; a tree of
    # ASCII names makes one that needs no rewriting.
    def make_tree(name, file_name):
        tree = os.path.join(home.root, name)
        for d in range(10):
            folder = os.path.join(tree, f"folder{d}")
            os.makedirs(folder)
            for f in range(600):
                open(os.path.join(folder, file_name(f)), "wb").close()
        return tree
    mixed = make_tree("mixed", lambda f: f"é文件\U0001F600\"\\{f:04d}" + "x" * 60)
    plain = make_tree("plain", lambda f: f"file {f:04d}" + "x" * 60)
    app = Harness(home)
    outcome = app.js("""
        const call = (path, headers) => fetch('kitbench://app/__bridge/invoke/scan_directory', {
          method: 'POST', body: JSON.stringify({path}),
          headers: Object.assign({'X-Kitbench-Bridge': '1'}, headers)});
        const streamed = await (await call(%s, {})).text();
        const offered = await call(%s, {'X-Kitbench-Handover': '1'});
        const viaBridge = await window.__KITBENCH__.invoke('scan_directory', {path: %s});
        const textViaBridge = await window.__KITBENCH__.invokeText('scan_directory', {path: %s});
        // What the text should be: each UTF-16 unit past ASCII as its JSON escape.
        const escaped = streamed.replace(/[^\\x00-\\x7f]/g,
            (unit) => '\\\\u' + unit.charCodeAt(0).toString(16).padStart(4, '0'));
        const plainStreamed = await (await call(%s, {})).text();
        const plainViaBridge = await window.__KITBENCH__.invokeText('scan_directory', {path: %s});
        return {streamedBytes: new TextEncoder().encode(streamed).length,
                same: JSON.stringify(viaBridge) === JSON.stringify(JSON.parse(streamed)),
                escapedText: textViaBridge === escaped && escaped !== streamed,
                plainBytes: plainStreamed.length, plainText: plainViaBridge === plainStreamed,
                files: viaBridge.files, name: viaBridge.children[0].children[0].name,
                ticket: offered.headers.get('X-Kitbench-Answer-Ticket'),
                offeredBody: (await offered.text()).length,
                takeHidden: typeof window.__KITBENCH_TAKE_ANSWER__};""" % (
        tuple(json.dumps(path) for path in (mixed, mixed, mixed, mixed, plain, plain))),
        timeout=120)
    assert outcome["streamedBytes"] > 512 * 1024 and outcome["plainBytes"] > 512 * 1024, outcome
    assert outcome["files"] == 6000 and outcome["same"], outcome
    assert outcome["name"].startswith("é文件\U0001F600\"\\"), outcome
    # The text comes with characters past ASCII escaped, and an ASCII answer as it is.
    assert outcome["escapedText"] and outcome["plainText"], outcome
    # The host offers the answer by ticket only to a caller that can take it, with no body.
    assert outcome["ticket"] and len(outcome["ticket"]) == 32 and outcome["offeredBody"] == 0, outcome
    # The page's own scripts never see the function that takes tickets.
    assert outcome["takeHidden"] == "undefined", outcome
    web_processes = subprocess.run(["pgrep", "-P", str(app.pid), "WebKitWebProces"],
                                   capture_output=True, text=True).stdout.split()
    assert any("answer_reader" in read_bytes(f"/proc/{pid}/maps").decode()
               for pid in web_processes), "the web process has not loaded the answer reader"


def answer_files_held(pid):
    """How many handed-over answers (sealed memory files) the process holds open."""
    held = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            held += "kitbench-answer" in os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            pass  # closed meanwhile
    return held


def test_a_flood_of_answers_never_taken_leaves_the_bridge_answering(home):
    # A page script that asks for large answers by ticket and never takes them: the host keeps
    # only so many, streams the rest and still answers every later call. The app runs with fewer
    # descriptors than usual, so that a few hundred calls would exhaust them if nothing held the
    # tickets back.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(512, hard), hard))
    try:
        app = Harness(home)
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    app.ok("save_snippet", {"snippet": {"id": 0, "title": "big", "sql": "x" * (300 * 1024),
                                        "note": "", "tags": "", "pinned": False,
                                        "useCount": 0, "created": 0}})
    outcome = app.js("""
        const call = () => fetch('kitbench://app/__bridge/invoke/list_snippets', {
          method: 'POST', body: '{}',
          headers: {'X-Kitbench-Bridge': '1', 'X-Kitbench-Handover': '1'}});
        const answers = await Promise.all(Array.from({length: 600}, call));
        return {ok: answers.filter((a) => a.ok).length,
                tickets: answers.filter((a) => a.headers.get('X-Kitbench-Answer-Ticket')).length,
                streamed: (await Promise.all(answers.map((a) => a.text())))
                    .filter((text) => text.length > 300 * 1024).length};""", timeout=300)
    assert outcome["ok"] == 600, outcome
    assert 0 < outcome["tickets"] <= 64, outcome
    assert outcome["tickets"] + outcome["streamed"] == 600, outcome
    assert answer_files_held(app.pid) <= 64
    # The bridge still answers, the large answer by ticket too.
    assert app.ok("get_settings")["shortcut"] == "alt+shift+s"
    assert app.js("return (await window.__KITBENCH__.invoke('list_snippets'))[0].sql.length",
                  timeout=120) == 300 * 1024


def test_alert_and_confirm_are_native_boxes(home):
    app = Harness(home)
    window = wait_for_window(TITLE, app.pid)
    # The box is opened by an event the harness pushes without waiting for the page, so the
    # page's answer to an evaluation can never be held up behind the box.
    app.js("await window.__KITBENCH__.listen('ask',"
           " () => { window.__answer = confirm('继续？'); });")
    app.request("emit", event="ask", payload="null")
    # The box shares the window's title.
    boxes = wait_for(lambda: [w for w in x11.find_windows(TITLE, app.pid) if w != window], 30,
                     "the confirm box")
    assert len(boxes) == 1, boxes
    close_window(boxes[0], lambda: boxes[0] not in x11.find_windows(TITLE, app.pid),
                 "the confirm box to close")
    assert app.js("return window.__answer") is False


def test_folder_picker_answers_null_when_cancelled_and_reveal_checks_the_path(home):
    app = Harness(home)
    app.js("window.__picked = window.__KITBENCH__.invoke('dialog.pickFolder')"
           ".then(v => ({v}), e => ({e}));")
    picker = wait_for_window("选择文件夹", app.pid)
    assert app.js("return 1 + 1") == 2  # the window still answers while the picker is open
    close_window(picker, lambda: picker not in x11.find_windows("选择文件夹", app.pid),
                 "the folder picker to close")
    assert app.js("return await window.__picked") == {"v": None}
    missing = os.path.join(home.root, "no-such-file")
    assert app.invoke("opener.reveal", {"path": missing}) == {
        "error": f"cannot reveal {missing}: no such file or folder"}
    assert "error" in app.invoke("opener.reveal", {})


def xdotool(*args):
    subprocess.run(["xdotool", *[str(arg) for arg in args]], check=True)


def drag(window, start, end, started, what):
    """Presses the first button at `start`, moves towards `end` until the window follows
    (`started()`), then moves to `end` and releases."""
    xdotool("mousemove", *start, "mousedown", 1)
    try:
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        nudge = [0]

        def following():
            nudge[0] ^= 1  # the pointer must move for the window to follow it
            xdotool("mousemove", middle[0] + nudge[0], middle[1])
            return started()

        wait_for(following, 30, what, step=0.1)
        xdotool("mousemove", *end)
    finally:
        xdotool("mouseup", 1)


def test_drag_region_moves_the_window_and_edges_resize_it(home):
    app = Harness(home)
    window = wait_for_window(TITLE, app.pid)
    x, y, width, height = x11.geometry(window)
    app.js("const bar = document.createElement('div'); bar.setAttribute('data-drag-region', '');"
           " bar.style.cssText = 'position:fixed;left:200px;top:300px;width:300px;height:40px;"
           "z-index:99999;background:#f00'; document.body.appendChild(bar);")

    drag(window, (x + 300, y + 310), (x + 200, y + 250),
         lambda: x11.geometry(window)[:2] != (x, y), "the window to follow a drag of the region")
    expected = (x - 100, y - 60, width, height)
    wait_for(lambda: x11.geometry(window) == expected, 30,
             lambda: "the window moved to %r, not %r" % (expected, x11.geometry(window)))

    x, y = expected[:2]
    drag(window, (x + width - 2, y + height // 2), (x + width + 118, y + height // 2),
         lambda: x11.geometry(window)[2:] != (width, height),
         "the window to follow a drag of its right edge")
    expected = (x, y, width + 120, height)
    wait_for(lambda: x11.geometry(window) == expected, 30,
             lambda: "the window resized to %r, not %r" % (expected, x11.geometry(window)))


def with_home(test):
    with Home() as home:
        test(home)


if __name__ == "__main__":
    sys.exit(suite_main(globals(), "desktop", with_home))
