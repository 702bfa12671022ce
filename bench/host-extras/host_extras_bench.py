#!/usr/bin/env python3
"""Benchmarks of the shortcut, tray and clipboard host with the real executable, each in a fresh
home on the current X display and session bus (run.sh starts a private one through the desktop
tests' harness):

1. Idle CPU of the app process over a window of SECONDS with a 10 MB text on the clipboard,
   beside the same app with an empty clipboard, and beside what fetching the text again at
   every 600 ms poll would cost (the fetch time of `xclip -o`, measured here).
2. Shortcut press to window mapped (and to window unmapped): XTest key events and the X
   server's MapNotify/UnmapNotify on the window, median of RUNS presses.

usage: host_extras_bench.py BUILD_DIR [SECONDS] [RUNS]"""

import ctypes
import ctypes.util
import os
import select
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "desktop"))
import harness  # noqa: E402
from harness import TITLE, Home, offer_clipboard, wait_for_window  # noqa: E402
from kit.x11 import X  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def start_app(home):
    app = home.spawn([harness.BUILD.kitbench], stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
    return app, wait_for_window(TITLE, app.pid)


def ten_megabytes():
    line = "10 MB 剪贴板 clipboard benchmark line ........................................\n"
    return (line * (10 * 1024 * 1024 // len(line.encode()) + 1)).encode()


def idle_cpu(seconds, text):
    with Home() as home:
        if text:
            offer_clipboard(home, text, reads=0)  # stays on the clipboard until the home closes
        app, _ = start_app(home)
        time.sleep(5)  # start-up and the first read of the text are not idle time
        before = cpu_seconds(app.pid)
        time.sleep(seconds)
        used = cpu_seconds(app.pid) - before
        fetch = None
        if text:
            runs = []
            for _ in range(5):
                started = time.perf_counter()
                subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"],
                               env=home.env, stdout=subprocess.DEVNULL, check=True)
                runs.append(time.perf_counter() - started)
            fetch = statistics.median(runs)
        return used / seconds * 100, fetch


class Xlib(X):
    """XTest key presses and structure events on top of the tests' X helper."""

    def __init__(self):
        super().__init__()
        self.x = self.lib
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.fd = self.x.XConnectionNumber(self.display)

    def press(self, names):
        codes = [self.keycode(name) for name in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XFlush(self.display)

    def wait_event(self, window, kind, timeout=5.0):
        event = (ctypes.c_long * 24)()
        deadline = time.perf_counter() + timeout
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, event)
                if (event[0] & 0xFFFFFFFF) == kind and event[5] == window:
                    return time.perf_counter()
            left = deadline - time.perf_counter()
            if left <= 0:
                raise TimeoutError("no event %d" % kind)
            select.select([self.fd], [], [], left)


def shortcut_latency(runs):
    with Home() as home:
        app, window = start_app(home)
        time.sleep(3)
        x = Xlib()
        x.x.XSelectInput(x.display, window, 1 << 17)  # StructureNotifyMask
        x.x.XFlush(x.display)
        keys = ["Alt_L", "Shift_L", "s"]
        to_map, to_unmap = [], []
        for _ in range(runs):
            started = time.perf_counter()
            x.press(keys)
            to_unmap.append(x.wait_event(window, 18) - started)  # UnmapNotify
            time.sleep(0.2)
            started = time.perf_counter()
            x.press(keys)
            to_map.append(x.wait_event(window, 19) - started)  # MapNotify
            time.sleep(0.2)
        x.close()
        return statistics.median(to_map) * 1000, statistics.median(to_unmap) * 1000


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    harness.use_build(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20

    with harness.private_desktop():
        report(seconds, runs)
    return 0


def report(seconds, runs):
    print("== shortcut press to window mapped (median of %d)" % runs)
    mapped, unmapped = shortcut_latency(runs)
    print("press -> MapNotify    %7.2f ms   (budget 50 ms: %s)" %
          (mapped, "ok" if mapped < 50 else "OVER"))
    print("press -> UnmapNotify  %7.2f ms" % unmapped)

    print("== idle CPU of the app over %.0f s" % seconds)
    with_text, fetch = idle_cpu(seconds, ten_megabytes())
    empty, _ = idle_cpu(seconds, None)
    refetch = fetch / 0.6 * 100
    print("10 MB text on the clipboard  %6.3f %% of one core   (budget 1 %%: %s)" %
          (with_text, "ok" if with_text < 1 else "OVER"))
    print("empty clipboard              %6.3f %% of one core" % empty)
    print("ratio 10 MB / empty          %6.2f" % (with_text / empty if empty else float("nan")))
    print("one fetch of the 10 MB text  %6.1f ms (xclip -o); fetching it at every 600 ms poll "
          "would cost at least %.1f %% of a core, %.0f x the figure above" %
          (fetch * 1000, refetch, refetch / with_text if with_text else float("inf")))


if __name__ == "__main__":
    sys.exit(main())
