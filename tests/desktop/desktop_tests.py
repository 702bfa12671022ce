"""Desktop tests: the real kitbench executable and the harness (the same application plus a
control channel) under the X server named by DISPLAY, each run with a fresh config folder.

Usage: desktop_tests.py <build-dir> [test-name-substring]
"""

import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import x11
from suite import run_suite

TITLE = "Kitbench 开发工具箱"
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build/release"
KITBENCH = os.path.join(BUILD, "src", "app", "kitbench")
HARNESS = os.path.join(BUILD, "tests", "desktop", "kitbench_desktop_harness")
ARTIFACTS = os.path.join(BUILD, "tests", "desktop", "artifacts")


class Home:
    """A temporary HOME with its own XDG config folder."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kitbench-desktop-")
        self.config = os.path.join(self.root, "config")
        self.app_dir = os.path.join(self.config, "com.kitbench.app")
        os.makedirs(self.config)

    def env(self):
        env = dict(os.environ)
        env.update(HOME=self.root, XDG_CONFIG_HOME=self.config,
                   XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                   XDG_DATA_HOME=os.path.join(self.root, "data"))
        return env

    def path(self, *parts):
        return os.path.join(self.app_dir, *parts)

    def write_settings(self, settings):
        os.makedirs(self.app_dir, exist_ok=True)
        with open(self.path("settings.json"), "w", encoding="utf-8") as out:
            json.dump(settings, out, indent=2, ensure_ascii=False)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


DAMAGED = b"this is not a database\x00\x01\x02" + bytes(range(256)) * 20


class Process:
    """A started executable with its stderr kept in a file."""

    def __init__(self, command, home):
        self.stderr_path = os.path.join(home.root, "stderr.txt")
        self.stderr_file = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(command, env=home.env(), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.stderr_file)

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as source:
            return source.read()

    def wait(self, timeout=15):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the process did not end")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr_file.close()


class Harness(Process):
    """The harness: JSON requests on stdin, answers and announcements on stdout."""

    def __init__(self, home, *args):
        super().__init__([HARNESS, *args], home)
        self.lines = queue.Queue()
        self.answers = {}
        self.events = []
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_event("window-created")

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(json.loads(raw))
        self.lines.put(None)

    def _pump(self, deadline):
        try:
            line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
        except queue.Empty:
            return
        if line is None:
            raise AssertionError("the harness ended; stderr:\n" + self.stderr())
        if "id" in line:
            self.answers[line["id"]] = line
        else:
            self.events.append(line)

    def wait_event(self, name, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for event in self.events:
                if event.get("event") == name:
                    self.events.remove(event)
                    return event
            self._pump(deadline)
        raise AssertionError(f"no {name} announcement")

    def request(self, cmd, timeout=20, **fields):
        self.next_id += 1
        ident = self.next_id
        self.proc.stdin.write((json.dumps({"id": ident, "cmd": cmd, **fields}) + "\n").encode())
        self.proc.stdin.flush()
        deadline = time.monotonic() + timeout
        while ident not in self.answers:
            if time.monotonic() > deadline:
                raise AssertionError(f"no answer to {cmd}")
            self._pump(deadline)
        answer = self.answers.pop(ident)
        if not answer["ok"]:
            raise AssertionError(f"{cmd} failed: {answer['error']}")
        return answer["value"]

    def js(self, script, timeout=20):
        return self.request("eval", timeout=timeout, script=script)

    def invoke(self, op, args=None):
        """Calls the bridge; {"ok": value} or {"err": message}."""
        return self.js("try { return {ok: await window.__KITBENCH__.invoke(%s, %s)}; }"
                       " catch (e) { return {err: e}; }" % (json.dumps(op), json.dumps(args)))

    def ok(self, op, args=None):
        answer = self.invoke(op, args)
        assert "ok" in answer, f"{op} failed: {answer}"
        return answer["ok"]

    def loaded(self):
        self.wait_event("load-finished")
        return self


def painted_screenshot(window, name, timeout=15):
    """Screenshots the screen into the artifacts folder until the window shows more than one
    flat colour (the page has been drawn); False when it never does."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    shot = os.path.join(ARTIFACTS, name)
    x, y, width, height = x11.geometry(window)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        subprocess.run(["import", "-window", "root", shot], check=True)
        spread = subprocess.run(["/usr/bin/convert", shot, "-crop", f"{width}x{height}+{x}+{y}",
                                 "-format", "%[fx:standard_deviation]", "info:"],
                                capture_output=True, text=True, check=True).stdout
        if float(spread) > 0.02:
            return True
        time.sleep(0.3)
    return False


# --- tests -------------------------------------------------------------------------------------

def test_first_start_creates_database_and_centres_window(home):
    app = Process([KITBENCH], home)
    try:
        window = x11.wait_for_window(TITLE, app.proc.pid)
        time.sleep(0.5)
        x, y, width, height = x11.geometry(window)
        screen_w, screen_h = x11.screen_size()
        assert (width, height) == (1160, 780), (width, height)
        assert abs(x - (screen_w - width) // 2) <= 1 and abs(y - (screen_h - height) // 2) <= 1, (x, y)
        deadline = time.monotonic() + 10
        while not os.path.exists(home.path("kitbench.db")) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert os.path.getsize(home.path("kitbench.db")) > 0
        assert not os.path.exists(home.path("settings.json"))
        assert painted_screenshot(window, "first-start.png"), "the page was never drawn"
        x11.request_close(window)
        assert app.wait() == 0
    finally:
        app.kill()


def test_window_cannot_shrink_below_minimum_and_grows_freely(home):
    app = Harness(home).loaded()
    try:
        window = x11.wait_for_window(TITLE, app.proc.pid)
        for asked, expected in [((300, 200), (720, 560)), ((700, 900), (720, 900)),
                                ((1500, 1000), (1500, 1000))]:
            app.request("resize", width=asked[0], height=asked[1])
            deadline = time.monotonic() + 5
            while x11.geometry(window)[2:] != expected and time.monotonic() < deadline:
                time.sleep(0.1)
            assert x11.geometry(window)[2:] == expected, (asked, x11.geometry(window))
    finally:
        app.kill()


def test_page_close_button_ends_with_status_zero(home):
    app = Harness(home).loaded()
    try:
        # The process may end before the answer reaches the page, so nothing waits for it.
        app.proc.stdin.write(b'{"cmd": "eval", "script": "window.__KITBENCH__.invoke(\'window.close\')"}\n')
        app.proc.stdin.flush()
        assert app.wait() == 0
    finally:
        app.kill()


def test_damaged_configured_database_falls_back_and_stays_untouched(home):
    bad = os.path.join(home.root, "elsewhere", "snippets.db")
    os.makedirs(os.path.dirname(bad))
    with open(bad, "wb") as out:
        out.write(DAMAGED)
    home.write_settings({"shortcut": "alt+shift+s", "dbPath": bad})
    settings_before = read_bytes(home.path("settings.json"))
    app = Harness(home).loaded()
    try:
        x11.wait_for_window("Kitbench 数据库", app.proc.pid)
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
        app = Process([KITBENCH], home)
        try:
            box = x11.wait_for_window("Kitbench 启动失败", app.proc.pid)
            time.sleep(0.5)  # let the toolkit finish mapping the box before the close request
            x11.request_close(box)
            assert app.wait() != 0
            assert "Kitbench 启动失败: " in app.stderr()
            for path in damaged:
                assert path in app.stderr(), (path, app.stderr())
        finally:
            app.kill()
        for path in damaged:
            assert read_bytes(path) == DAMAGED, path
        expected = ["kitbench.db"] + (["settings.json"] if settings else [])
        assert sorted(os.listdir(home.app_dir)) == expected


def test_calls_before_set_up_ends_are_answered_after_it(home):
    app = Harness(home, "--hold-setup").loaded()
    try:
        app.js("window.__early = []; for (const op of ['list_snippets', 'get_settings'])"
               " window.__KITBENCH__.invoke(op).then(v => __early.push([op, v]),"
               " e => __early.push([op, 'failed: ' + e]));")
        time.sleep(1.0)
        assert app.js("return window.__early") == []
        assert not os.path.exists(home.path("kitbench.db"))
        app.request("release-setup")
        deadline = time.monotonic() + 10
        while len(app.js("return window.__early")) < 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        early = app.js("return window.__early")
        assert [op for op, _ in early] == ["list_snippets", "get_settings"], early
        assert early[0][1] == []
        assert early[1][1]["shortcut"] == "alt+shift+s"
    finally:
        app.kill()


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
    app = Harness(home).loaded()
    try:
        assert app.ok("list_snippets") == []
        stored = app.ok("save_snippet", {"snippet": snippet("第一条 \"quoted\"", "SELECT '</script>'")})
        assert stored["title"] == "第一条 \"quoted\"" and stored["sql"] == "SELECT '</script>'"
        assert app.ok("snippet_used", {"id": stored["id"]}) is None
        listed = app.ok("list_snippets")
        assert [(s["id"], s["useCount"]) for s in listed] == [(stored["id"], 1)]
        assert app.ok("delete_snippet", {"id": stored["id"]}) is None
        assert app.ok("list_snippets") == []
        assert app.invoke("delete_snippet", {}) == {"err": "invalid args `id` for command "
                                                    "`delete_snippet`: command delete_snippet "
                                                    "missing required key id"}

        scanned = app.ok("scan_directory", {"path": tree})
        assert scanned["size"] == 310 and scanned["files"] == 2, scanned
        assert app.invoke("scan_directory", {"path": ""}) == {"err": "不是有效目录："}

        info = app.ok("get_settings")
        assert info["shortcut"] == "alt+shift+s" and info["configPath"] == home.path("settings.json")
        assert app.ok("set_shortcut", {"shortcut": "alt+shift+s"}) is None
        refused = app.invoke("set_shortcut", {"shortcut": "alt+shift"})
        assert refused["err"].startswith("快捷键注册失败（可能被其他程序占用）："), refused
        assert app.ok("set_tool_order", {"order": ["json", "disk"]}) is None
        with open(home.path("settings.json"), encoding="utf-8") as source:
            assert json.load(source)["toolOrder"] == ["json", "disk"]

        moved = app.ok("migrate_db", {"newDir": new_dir})
        assert moved == os.path.join(new_dir, "kitbench.db") and os.path.exists(moved)
        assert app.ok("get_settings")["dbPath"] == moved
    finally:
        app.kill()


def test_other_origins_and_operations_outside_the_grant_are_refused(home):
    app = Harness(home).loaded()
    try:
        for op in ["window.hide", "List_Snippets", "fs.readFile", "__proto__"]:
            answer = app.invoke(op)
            assert answer == {"err": f'refused: operation "{op}" is not in the permission grant'}, answer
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
        assert "refused: bridge calls are accepted only from the app's own pages" in app.stderr()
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
    finally:
        app.kill()


def test_view_never_navigates_away_from_the_app(home):
    app = Harness(home).loaded()
    try:
        app.js("window.__marker = 'still here'; location.href = 'https://example.com/';")
        app.js("const a = document.createElement('a'); a.href = 'file:///etc/passwd';"
               " document.body.appendChild(a); a.click();")
        assert app.js("return String(window.open('https://example.com/'))") == "null"
        time.sleep(1.0)
        assert app.request("uri") == "kitbench://app/index.html"
        assert app.js("return window.__marker") == "still here"
        assert app.invoke("opener.openUrl", {"url": "file:///etc/passwd"}) == {
            "err": "refused: only http, https, mailto and tel addresses can be opened"}
    finally:
        app.kill()


def test_event_payload_arrives_intact_and_runs_nothing(home):
    app = Harness(home).loaded()
    try:
        app.js("window.__got = []; await window.__KITBENCH__.listen('kitbench-test',"
               " p => __got.push(p));")
        tricky = ("a\"b'c`d\\e</script><script>window.__ran = 1</script>\n\r\u2028\u2029"
                  "${window.__ran = 2}\"); window.__ran = 3; (\"")
        for payload in [tricky, {"nested": [tricky, 1, None]}]:
            app.request("emit", event="kitbench-test", payload=json.dumps(payload))
        deadline = time.monotonic() + 5
        while len(app.js("return window.__got")) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        assert app.js("return window.__got") == [tricky, {"nested": [tricky, 1, None]}]
        assert app.js("return typeof window.__ran") == "undefined"
        # Unlisten stops delivery.
        app.js("const off = await window.__KITBENCH__.listen('x', p => __got.push(p)); off();")
        app.request("emit", event="x", payload="1")
        time.sleep(0.3)
        assert len(app.js("return window.__got")) == 2
    finally:
        app.kill()


def test_scan_progress_arrives_while_the_scan_runs(home):
    tree = os.path.join(home.root, "big")
    for d in range(12):
        folder = os.path.join(tree, f"d{d}")
        os.makedirs(folder)
        for f in range(1000):
            open(os.path.join(folder, f"f{f}"), "wb").close()
    app = Harness(home).loaded()
    try:
        log = app.js("""
            const log = [];
            const off = await window.__KITBENCH__.listen('scan-progress', n => log.push(n));
            const node = await window.__KITBENCH__.invoke('scan_directory', {path: %s});
            log.push('answer:' + node.files);
            off();
            return log;""" % json.dumps(tree), timeout=60)
        assert log[-1] == "answer:12000", log
        assert log[:-1] == [0, 5000, 10000], log
    finally:
        app.kill()


def test_alert_and_confirm_are_native_boxes(home):
    app = Harness(home).loaded()
    try:
        app.js("setTimeout(() => { window.__answer = confirm('继续？'); }, 0);")
        time.sleep(0.5)
        boxes = [w for w in x11.find_windows(TITLE, app.proc.pid)]
        assert len(boxes) == 2, boxes  # the window and the box share the title
        box = max(boxes, key=lambda w: x11.geometry(w)[2] != 1160)
        x11.request_close(box)
        deadline = time.monotonic() + 5
        while app.js("return typeof window.__answer") == "undefined" and time.monotonic() < deadline:
            time.sleep(0.1)
        assert app.js("return window.__answer") is False
    finally:
        app.kill()


def test_folder_picker_answers_null_when_cancelled_and_reveal_checks_the_path(home):
    app = Harness(home).loaded()
    try:
        app.js("window.__picked = window.__KITBENCH__.invoke('dialog.pickFolder')"
               ".then(v => ({v}), e => ({e}));")
        picker = x11.wait_for_window("选择文件夹", app.proc.pid)
        assert app.js("return 1 + 1") == 2  # the window still answers while the picker is open
        time.sleep(0.3)
        x11.request_close(picker)
        assert app.js("return await window.__picked", timeout=10) == {"v": None}
        missing = os.path.join(home.root, "no-such-file")
        assert app.invoke("opener.reveal", {"path": missing}) == {
            "err": f"cannot reveal {missing}: no such file or folder"}
        assert "err" in app.invoke("opener.reveal", {})
    finally:
        app.kill()


def test_drag_region_moves_the_window_and_edges_resize_it(home):
    app = Harness(home).loaded()
    try:
        window = x11.wait_for_window(TITLE, app.proc.pid)
        x, y, width, height = x11.geometry(window)
        app.js("const bar = document.createElement('div'); bar.setAttribute('data-drag-region', '');"
               " bar.style.cssText = 'position:fixed;left:200px;top:300px;width:300px;height:40px;"
               "z-index:99999;background:#f00'; document.body.appendChild(bar);")

        def drag(from_x, from_y, to_x, to_y):
            subprocess.run(["xdotool", "mousemove", str(from_x), str(from_y), "mousedown", "1"],
                           check=True)
            time.sleep(0.4)
            for step in range(1, 6):
                subprocess.run(["xdotool", "mousemove", str(from_x + (to_x - from_x) * step // 5),
                                str(from_y + (to_y - from_y) * step // 5)], check=True)
                time.sleep(0.05)
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
            time.sleep(0.4)

        drag(x + 300, y + 310, x + 200, y + 250)
        moved = x11.geometry(window)
        assert (moved[0], moved[1]) == (x - 100, y - 60) and moved[2:] == (width, height), moved
        x, y = moved[0], moved[1]
        drag(x + width - 2, y + height // 2, x + width + 118, y + height // 2)
        resized = x11.geometry(window)
        assert resized[2:] == (width + 120, height) and resized[:2] == (x, y), resized
    finally:
        app.kill()


def main():
    wanted = [part for part in sys.argv[2:] if part]

    def with_home(test):
        home = Home()
        try:
            test(home)
        finally:
            home.cleanup()

    return run_suite(globals(), "desktop", wanted, with_home)


if __name__ == "__main__":
    sys.exit(main())
