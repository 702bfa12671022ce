"""Runs the test_* functions of one desktop suite and prints its closing line."""

import sys
import time
import traceback

import harness
from harness import end_cleanly_on_signals


def run_suite(namespace, label, wanted=(), call=lambda test: test()):
    """Runs every test_* in `namespace` whose name holds one of `wanted` (all when empty).

    `call` runs one test, so a suite can hand each test a fresh fixture. Every failure is reported
    and the rest still run; the exit status is 1 when one failed, or when nothing was selected
    without a filter.
    """
    end_cleanly_on_signals()  # a suite ended by `timeout` still stops what it started
    tests = [(name, fn) for name, fn in namespace.items()
             if name.startswith("test_") and callable(fn)
             and (not wanted or any(w in name for w in wanted))]
    failed = 0
    for name, test in tests:
        started = time.monotonic()
        try:
            call(test)
            print("ok - %s (%.1fs)" % (name, time.monotonic() - started), flush=True)
        except Exception:  # noqa: BLE001 - a failed assertion or a broken run
            failed += 1
            print("FAIL - %s" % name, flush=True)
            traceback.print_exc()
            sys.stderr.flush()
    print("%s: %d passed, %d failed" % (label, len(tests) - failed, failed), flush=True)
    return 1 if failed or (not tests and not wanted) else 0


def suite_main(namespace, label):
    """The main of a suite file run as `FILE BUILD_DIR [NAME_SUBSTRING...]`: its tests in one
    private desktop against the build."""
    if len(sys.argv) < 2:
        print(namespace["__doc__"])
        return 2
    harness.use_build(sys.argv[1])
    with harness.private_desktop():
        return run_suite(namespace, label, [part for part in sys.argv[2:] if part])
