#!/usr/bin/env python3
"""Clipboard watcher figures in a Wayland session (headless sway), side by side for the two ways
the app reads the clipboard there: the data-control protocol (GTK on Wayland) and the X11 watcher
on XWayland (GTK on X11, as on desktops without data-control).

- latency: from the moment the owner sets the new selection (its wall clock) to the page's
  "clipboard-change" listener (the page's wall clock), over ROUNDS copies; median and p90.
- idle CPU: the watcher thread's own CPU time (/proc schedstat, thread "kb-clipboard") over IDLE
  seconds with nothing copied, as a share of one core.

usage: clipboard_bench.py BUILD_DIR [ROUNDS] [IDLE_SECONDS]"""

import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop"))
import harness  # noqa: E402
import wayland_tests  # noqa: E402
from harness import wait_for  # noqa: E402
from session import wayland_desktop  # noqa: E402

def watcher_cpu_seconds(pid):
    for task in os.listdir("/proc/%d/task" % pid):
        base = "/proc/%d/task/%s/" % (pid, task)
        with open(base + "comm") as comm:
            if comm.read().strip() != "kb-clipboard":
                continue
        with open(base + "schedstat") as stat:
            return int(stat.read().split()[0]) / 1e9  # nanoseconds on a CPU
    raise AssertionError("no kb-clipboard thread in %d" % pid)


def measure(backend, rounds, idle):
    tool = os.path.join(harness.BUILD.folder, "tests", "wayland", "kitbench_wl_offer")
    with wayland_tests.App(backend=backend) as app:
        app.js("window.__arrived = []; await window.__KITBENCH__.listen('clipboard-change', "
               "p => window.__arrived.push([p, Date.now()])); return true")
        latencies = []
        for n in range(rounds):
            text = "bench %s %d" % (backend, n)
            offer = wayland_tests.Offer(tool, app.home.env, text)
            started = offer.offered_ms()
            arrived = wait_for(lambda: [t for p, t in app.js("return window.__arrived")
                                        if p == text], 30, "%r to arrive" % text, step=0.005)
            latencies.append(arrived[0] - started)
            offer.close()
            time.sleep(0.2)
        time.sleep(1.0)
        before = watcher_cpu_seconds(app.app.pid)
        time.sleep(idle)
        used = watcher_cpu_seconds(app.app.pid) - before
    latencies.sort()
    return {"median": statistics.median(latencies),
            "p90": latencies[int(0.9 * (len(latencies) - 1))],
            "cpu": 100.0 * used / idle}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    harness.use_build(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    idle = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
    harness.end_cleanly_on_signals()
    with wayland_desktop() as desktop:
        wayland_tests.DESKTOP = desktop
        results = {"data-control (Wayland)": measure("wayland", rounds, idle),
                   "X11 watcher on XWayland": measure("x11", rounds, idle)}
    print("%-26s %12s %12s %16s" % ("clipboard path", "median ms", "p90 ms", "idle CPU %"))
    for name, r in results.items():
        print("%-26s %12.1f %12.1f %16.4f" % (name, r["median"], r["p90"], r["cpu"]))
    wl, x = results["data-control (Wayland)"], results["X11 watcher on XWayland"]
    print("latency ratio X11/data-control (median): %.1fx" % (x["median"] / max(wl["median"], 0.1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
