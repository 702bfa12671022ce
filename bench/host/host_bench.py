"""Host benchmarks, run side by side in one go in the current X display and session bus (run.sh
starts a private one through the desktop tests' harness):

1. start to first paint of the home view and resident memory of all the app's processes,
   kitbench against Debian's Chromium showing the same built page with --app=;
2. a small command round trip through the real bridge (median of 1000);
3. a large command answer (the scan of a 300k-file tree, 33 MB) reaching the page: through the
   bridge (handed over in one piece) against the same answer streamed from the scheme; and in
   the disk view, when the first level and when the whole tree are shown;
4. `get_settings` answering while a scan of a 1m-file tree runs;
5. start to first paint with the clipboard history kept, with none and with 10,000 entries stored
   (KITBENCH_BENCH_ONLY_CLIPS=1 runs this part alone).

Usage: host_bench.py <build-dir> <page-dist> [runs]
"""

import ctypes
import ctypes.util
import functools
import http.server
import json
import re
import os
import socketserver
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "desktop"))
import harness  # noqa: E402
from harness import Harness, Home  # noqa: E402

BUILD = harness.use_build(sys.argv[1])
DIST = os.path.abspath(sys.argv[2])
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
KITBENCH = BUILD.kitbench
GEN_TREE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "bench", "gen-tree.py")

# The snippet card's left stripe (BGR byte order in an X image) appears once the home grid is
# drawn; engines and drawing paths round its colour a step or two apart.
HOME_MARK = re.compile(rb"[\x86-\x8b][\x53-\x58][\xe0-\xe4]")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads pixels of the root window through libX11."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def pixels(self, x, y, width, height):
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data,
                                image.contents.bytes_per_line * image.contents.height)
        self.x11.XFree(image.contents.data)
        self.x11.XFree(ctypes.cast(image, ctypes.c_void_p))
        return data


def app_window(pid):
    """(x, y, width, height) of the largest visible window of `pid`, or None."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout.split()
    best = None
    for ident in ids:
        info = subprocess.run(["xwininfo", "-id", ident], capture_output=True, text=True).stdout
        try:
            geometry = tuple(int(re.search(label + r":\s+(-?\d+)", info).group(1)) for label in
                             ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        except AttributeError:
            continue
        if geometry[2] >= 700 and (best is None or geometry[2] * geometry[3] > best[2] * best[3]):
            best = geometry
    return best


def shows_home(screen, window):
    # A strip through the first card's left edge (about 150 px into the page), full height.
    x, y, width, height = window
    strip = screen.pixels(x + 110, y, 80, height)
    return sum(1 for _ in HOME_MARK.finditer(strip)) > 100


def tree_rss_kib(pid):
    """Resident memory of a process and all its descendants, in KiB."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    family, grew = {pid}, True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in family and child not in family:
                family.add(child)
                grew = True
    total = 0
    for member in family:
        try:
            with open(f"/proc/{member}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total, len(family)


def kill_tree(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def first_paint(command, env, screen, settle=3.0):
    """Seconds from start to the home view on screen, then the resident memory after `settle`."""
    started = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        while window is None or not shows_home(screen, window):
            if time.monotonic() - started > 60:
                raise RuntimeError("no home view after 60 s: " + " ".join(command))
            window = window or app_window(proc.pid)
            time.sleep(0.01)
        painted = time.monotonic() - started
        time.sleep(settle)
        rss, processes = tree_rss_kib(proc.pid)
        return painted, rss, processes
    finally:
        kill_tree(proc)
        time.sleep(0.5)


def serve_dist():
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(QuietHandler, directory=DIST)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def compare_start(screen):
    server = serve_dist()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    results = {"kitbench": [], "chromium": []}
    for run in range(RUNS):
        with Home() as home:
            profile = os.path.join(home.root, "chromium")
            results["kitbench"].append(first_paint([KITBENCH], home.env, screen))
            results["chromium"].append(first_paint(
                ["chromium", f"--app={url}", f"--user-data-dir={profile}", "--no-first-run",
                 "--no-default-browser-check", "--no-sandbox", "--password-store=basic",
                 "--window-size=1160,780"], home.env, screen))
    server.shutdown()
    summary = {}
    for name, rows in results.items():
        summary[name] = (statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
                         rows[-1][2])
        print(f"{name:9s} first paint median {summary[name][0] * 1000:7.0f} ms   "
              f"RSS median {summary[name][1] / 1024:7.1f} MiB in {summary[name][2]} processes   "
              f"(runs: {', '.join(f'{r[0] * 1000:.0f}' for r in rows)} ms)")
    print(f"ratio chromium/kitbench: first paint {summary['chromium'][0] / summary['kitbench'][0]:.2f}x,"
          f" memory {summary['chromium'][1] / summary['kitbench'][1]:.2f}x")


KEEP_CLIPS = {"shortcut": "alt+shift+s", "dbPath": None, "toolOrder": None,
              "clipHistory": {"keep": True, "limit": 10000, "expiryDays": 0}}


def store_clips(path, count):
    """A database holding `count` kept clipboard entries of up to 10 KB each."""
    import random
    import sqlite3
    rng = random.Random(5)
    words = ["select", "orders", "用户", "订单", "Exception", "status", "查询", "tenant"]
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS clip_history (id INTEGER PRIMARY KEY AUTOINCREMENT,"
               " time INTEGER NOT NULL, text TEXT NOT NULL, kind TEXT NOT NULL,"
               " label TEXT NOT NULL, pinned INTEGER NOT NULL DEFAULT 0)")
    now = int(time.time() * 1000)
    rows = []
    for i in range(1, count + 1):
        size = rng.randint(200, 10 * 1024)
        text = " ".join(rng.choice(words) for _ in range(size // 5))[:size]
        rows.append((i, now - (count - i) * 1000, text, "text", "文本", int(i % 500 == 0)))
    db.executemany("INSERT INTO clip_history VALUES (?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()


def compare_clip_start(screen):
    """Start to first paint with the clipboard history kept: none stored against 10,000 entries."""
    results = {"none": [], "10,000": []}
    for run in range(RUNS):
        for name, count in (("none", 0), ("10,000", 10000)):
            with Home() as home:
                home.write_settings(KEEP_CLIPS)
                if count:
                    store_clips(home.path("kitbench.db"), count)
                results[name].append(first_paint([KITBENCH], home.env, screen, settle=0.5)[0])
    medians = {name: statistics.median(rows) for name, rows in results.items()}
    for name, rows in results.items():
        print(f"kept clipboard history, {name:6s} entries: first paint median"
              f" {medians[name] * 1000:7.0f} ms (runs: {', '.join(f'{r * 1000:.0f}' for r in rows)} ms)")
    print(f"10,000 kept entries add {(medians['10,000'] - medians['none']) * 1000:.0f} ms to the start")


ROUND_TRIPS = """
  const times = {};
  for (const op of %s) {
    for (let i = 0; i < 50; i++) await window.__KITBENCH__.invoke(op);
    const samples = [];
    const start = performance.now();
    for (let i = 0; i < 1000; i++) {
      const t = performance.now();
      await window.__KITBENCH__.invoke(op);
      samples.push(performance.now() - t);
    }
    const mean = (performance.now() - start) / 1000;
    samples.sort((a, b) => a - b);
    times[op] = [samples[500], samples[950], mean];
  }
  return times;"""

# The same call twice: streamed from the scheme as any response (the fetch resolves when the back
# end has answered, so its time is the back end's), then through the page's bridge, which takes
# a large answer handed over in one piece. The bridge's share is its total less that back end.
BIG_ANSWER = """
  const call = (headers) => fetch('kitbench://app/__bridge/invoke/scan_directory', {method: 'POST',
      headers: Object.assign({'X-Kitbench-Bridge': '1'}, headers), body: JSON.stringify({path: %s})});
  const t0 = performance.now();
  const response = await call({});
  const t1 = performance.now();
  const text = await response.text();
  const t2 = performance.now();
  const node = JSON.parse(text);
  const t3 = performance.now();
  // The back end of a call whose answer is handed over: the scan and writing the answer out,
  // up to its ticket (an answer never taken is dropped by the host after a while).
  await call({'X-Kitbench-Handover': '1'});
  const t4 = performance.now();
  const textViaBridge = await window.__KITBENCH__.invokeText('scan_directory', {path: %s});
  const t5 = performance.now();
  const nodeViaBridge = JSON.parse(textViaBridge);
  const t6 = performance.now();
  return {status: response.status, bytes: new TextEncoder().encode(text).length,
          files: node.files, same: JSON.stringify(nodeViaBridge) === JSON.stringify(node),
          backend: t1 - t0, transfer: t2 - t1, parse: t3 - t2, handoverBackend: t4 - t3,
          bridge: t5 - t4, bridgeParse: t6 - t5};"""

# The disk view scanning a folder picked in the native picker: when its first level and when the
# whole tree are shown, from the "scanning" line on. Marked by the page's own changes to the view.
DISK_VIEW_WATCH = """
  window.__marks = {};
  const marks = window.__marks;
  await open('disk');
  if (window.__watch) window.__watch.disconnect();
  // The view draws a scan's rows into a fresh list and says it is done in a toast; the last
  // result's list and toast are those at the start.
  let rowsAtStart = null;
  window.__watch = new MutationObserver(() => {
    const now = performance.now();
    if (!('start' in marks) && ($('#duInfo')?.textContent ?? '').startsWith('扫描中')) {
      marks.start = now;
      rowsAtStart = $('#duRows');
      $('#toast').textContent = '';
    }
    if (!('start' in marks)) return;
    if (!('first' in marks) && $('#duRows') !== rowsAtStart && $('#duRows [data-name]')) {
      marks.first = now;
    }
    if (!('whole' in marks) && ($('#toast')?.textContent ?? '').startsWith('扫描完成')) {
      marks.whole = now;
    }
  });
  window.__watch.observe(document.body, {childList: true, subtree: true, characterData: true});
  click('#duPick');
  return true;"""

# The back end of the same scan: its call answered by ticket.
HANDOVER_BACKEND = """
  const t0 = performance.now();
  await fetch('kitbench://app/__bridge/invoke/scan_directory', {method: 'POST',
      headers: {'X-Kitbench-Bridge': '1', 'X-Kitbench-Handover': '1'},
      body: JSON.stringify({path: %s})});
  return performance.now() - t0;"""

# Any large answer takes the same way: 300 snippets of 100 KB each make a 30 MB list_snippets
# answer from a back end that needs a fraction of the scan's time.
SNIPPETS_ANSWER = """
  const line = 'SELECT 名称, "值" FROM t WHERE note = \\'…\\' AND id IN (1, 2, 3);\\n';
  const sql = line.repeat(Math.ceil(100000 / line.length));
  for (let i = 0; i < 300; i++) {
    await window.__KITBENCH__.invoke('save_snippet', {snippet: {id: 0, title: 'big ' + i, sql,
      note: '', tags: 'bench', pinned: false, useCount: 0, lastUsed: null, created: 0,
      updated: null}});
  }
  const rounds = [];
  for (let round = 0; round < 3; round++) {
    const t0 = performance.now();
    const response = await fetch('kitbench://app/__bridge/invoke/list_snippets',
        {method: 'POST', headers: {'X-Kitbench-Bridge': '1'}, body: '{}'});
    const t1 = performance.now();
    const text = await response.text();
    const t2 = performance.now();
    const viaBridge = await window.__KITBENCH__.invokeText('list_snippets', {});
    const t3 = performance.now();
    // The same value; a handed-over text has its characters past ASCII as escapes.
    if (JSON.stringify(JSON.parse(viaBridge)) !== JSON.stringify(JSON.parse(text))) {
      throw 'the bridge answer differs from the streamed one';
    }
    rounds.push({bytes: new TextEncoder().encode(text).length, backend: t1 - t0,
                 streamed: t2 - t1, bridge: t3 - t2 - (t1 - t0)});
  }
  return rounds;"""

# Calls get_settings every 20 ms while a scan runs; the time of each call that both started and
# ended during the scan.
SETTINGS_DURING_SCAN = """
  let scanning = true;
  const started = performance.now();
  const scan = window.__KITBENCH__.invoke('scan_directory', {path: %s})
      .then(node => { scanning = false; return node.files; });
  await new Promise(resolve => setTimeout(resolve, 200));
  const times = [];
  while (scanning) {
    const t = performance.now();
    await window.__KITBENCH__.invoke('get_settings');
    if (scanning) times.push(performance.now() - t);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  const files = await scan;
  times.sort((a, b) => a - b);
  return {files, scan: performance.now() - started, calls: times.length,
          median: times[times.length >> 1], p95: times[Math.floor(times.length * 0.95)],
          max: times[times.length - 1]};"""

# The 1m tree of the scanner benchmark (bench/scan/run.sh), made there when missing.
SCAN_WORK = os.environ.get("KITBENCH_SCAN_WORK", "/tmp/kitbench-scan")


def million_file_tree():
    tree = os.path.join(SCAN_WORK, "tree-1000000")
    if not os.path.isfile(os.path.join(SCAN_WORK, "summary-1000000.json")):
        print("generating", tree, "(once; bench/scan/run.sh uses it too)", flush=True)
        subprocess.run(["rm", "-rf", tree], check=True)
        os.makedirs(tree)
        summary = subprocess.run([sys.executable, GEN_TREE, tree, "1000000", "42"],
                                 capture_output=True, text=True, check=True).stdout
        with open(os.path.join(SCAN_WORK, "summary-1000000.json"), "w") as out:
            out.write(summary)
    return tree


# The page's own measurements take as long as the machine needs; these only guard against a hang.
PAGE_TIMEOUT = 3600


def disk_view_figures(app, tree):
    """Scans `tree` in the app's disk view three times, against the back end's time."""
    for attempt in ("first", "second", "third"):
        backend = app.js(HANDOVER_BACKEND % json.dumps(tree), PAGE_TIMEOUT)
        app.js(harness.PAGE_HELPERS + DISK_VIEW_WATCH, PAGE_TIMEOUT)
        picker = harness.wait_for_window("选择文件夹", app.pid)
        app.request("choose-folder", path=tree)
        harness.wait_for(lambda: picker not in harness.x11.find_windows("选择文件夹", app.pid),
                         60, "the folder picker to close")
        marks = app.js(harness.PAGE_HELPERS + """
            await until(() => 'whole' in window.__marks, 'the whole tree shown');
            return window.__marks;""", PAGE_TIMEOUT)
        first = marks["first"] - marks["start"]
        whole = marks["whole"] - marks["start"]
        print(f"disk view ({attempt}): back end {backend:.0f} ms; first level shown after"
              f" {first:.0f} ms = {first / backend:.2f}x, whole tree after {whole:.0f} ms ="
              f" {whole / backend:.2f}x the back end")


def bridge_figures():
    with Home() as home:
        app = Harness(home)
        times = app.js(ROUND_TRIPS % json.dumps(["get_settings", "list_snippets", "app.info"]),
                       PAGE_TIMEOUT)
        # The page's clock ticks in whole milliseconds, so the median is a bound and the mean of
        # the 1000 calls is the finer figure.
        for op, (median, p95, mean) in times.items():
            print(f"round trip {op:14s} median {median:.0f} ms (1 ms clock), p95 {p95:.0f} ms,"
                  f" mean {mean:.3f} ms (1000 calls)")
        tree = os.path.join(home.root, "tree")
        made = subprocess.run([sys.executable, GEN_TREE, tree, "300000"], capture_output=True,
                              text=True, check=True)
        print("tree:", made.stdout.strip()[:200])
        takes, totals = [], []
        for attempt in ("first", "second", "third"):
            big = app.js(BIG_ANSWER % (json.dumps(tree), json.dumps(tree)), PAGE_TIMEOUT)
            assert big["same"], "the bridge's answer differs from the streamed one"
            # The bridge's call runs the scan again; its back end is taken to last as long as
            # that of the call just before it, answered by ticket.
            handed = big["bridge"] - big["handoverBackend"]
            total = big["bridge"] + big["bridgeParse"]
            takes.append(handed)
            totals.append(total / big["backend"])
            print(f"scan answer ({attempt}): {big['bytes'] / 1e6:.1f} MB, {big['files']} files,"
                  f" back end {big['backend']:.0f} ms; streamed: transfer"
                  f" {big['transfer']:.0f} ms, parse {big['parse']:.0f} ms; through the bridge:"
                  f" transfer {handed:.0f} ms, parse {big['bridgeParse']:.0f} ms, total"
                  f" {total:.0f} ms = {total / big['backend']:.2f}x the back end; transfer"
                  f" streamed/bridge {big['transfer'] / max(handed, 1):.1f}x")
        print(f"scan answer medians: transfer through the bridge {statistics.median(takes):.0f} ms,"
              f" total {statistics.median(totals):.2f}x the back end")
        disk_view_figures(app, tree)
        for done in app.js(SNIPPETS_ANSWER, PAGE_TIMEOUT):
            print(f"list_snippets answer: {done['bytes'] / 1e6:.1f} MB, back end"
                  f" {done['backend']:.0f} ms; transfer streamed {done['streamed']:.0f} ms,"
                  f" through the bridge {done['bridge']:.0f} ms"
                  f" ({done['streamed'] / max(done['bridge'], 1):.1f}x)")
        million = million_file_tree()
        during = app.js(SETTINGS_DURING_SCAN % json.dumps(million), PAGE_TIMEOUT)
        print(f"get_settings during a scan of {during['files']} files ({during['scan']:.0f} ms):"
              f" {during['calls']} calls, median {during['median']:.1f} ms,"
              f" p95 {during['p95']:.1f} ms, max {during['max']:.1f} ms")


if __name__ == "__main__":
    with harness.private_desktop():
        if os.environ.get("KITBENCH_BENCH_SKIP_BRIDGE") != "1":
            bridge_figures()
        if os.environ.get("KITBENCH_BENCH_ONLY_CLIPS") != "1":
            compare_start(Screen())
        compare_clip_start(Screen())
