"""The one suite runner: runs a suite's tests and prints its closing line,
"LABEL: N passed, M failed" (tests/desktop/run.sh sums these lines up).

A suite's tests are the test_* functions of its module, and the test_* methods of the
unittest.TestCase classes in it (named Class.test_name; setUp, tearDown and cleanups run as
unittest runs them).
"""

import sys
import time
import traceback
import unittest

from .processes import end_cleanly_on_signals


class _Raised(unittest.TestResult):
    """Keeps the first failure of a TestCase run as it was raised."""

    def __init__(self):
        super().__init__()
        self.raised = None

    def _keep(self, _test, err):
        if self.raised is None:
            self.raised = err

    addError = addFailure = _keep

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._keep(subtest, err)

    def addUnexpectedSuccess(self, test):
        self._keep(test, (AssertionError, AssertionError("passed, but is expected to fail"),
                          None))


def _run_case(case_class, method):
    result = _Raised()
    case_class(method).run(result)
    if result.raised is not None:
        _, error, tb = result.raised
        raise error.with_traceback(tb)


def collect(namespace, call=lambda test: test()):
    """(name, runner) of every test in `namespace`: functions in the order they are written (each
    run through `call`), then each TestCase's methods as unittest orders them."""
    tests = [(name, lambda fn=fn: call(fn)) for name, fn in namespace.items()
             if name.startswith("test_") and callable(fn) and not isinstance(fn, type)]
    for class_name, value in namespace.items():
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            for method in unittest.TestLoader().getTestCaseNames(value):
                tests.append(("%s.%s" % (class_name, method),
                              lambda c=value, m=method: _run_case(c, m)))
    return tests


def run_suite(namespace, label, wanted=(), call=lambda test: test()):
    """Runs every test in `namespace` whose name holds one of `wanted` (all when empty).

    `call` runs one test function, so a suite can hand each a fresh fixture (a TestCase's own
    fixture is its setUp). Every failure is reported and the rest still run; the exit status is 1
    when one failed, or when nothing was selected without a filter.
    """
    end_cleanly_on_signals()  # a suite ended by `timeout` still stops what it started
    tests = [(name, runner) for name, runner in collect(namespace, call)
             if not wanted or any(w in name for w in wanted)]
    failed = 0
    for name, runner in tests:
        started = time.monotonic()
        try:
            runner()
            print("ok - %s (%.1fs)" % (name, time.monotonic() - started), flush=True)
        except Exception:  # noqa: BLE001 - a failed assertion or a broken run
            failed += 1
            print("FAIL - %s" % name, flush=True)
            traceback.print_exc()
            sys.stderr.flush()
    print("%s: %d passed, %d failed" % (label, len(tests) - failed, failed), flush=True)
    return 1 if failed or (not tests and not wanted) else 0


def suite_main(namespace, label, around, call=lambda test: test()):
    """The main of a suite file run as `FILE BUILD_DIR [NAME_SUBSTRING...]`: `around(build_dir)`
    is the context (a private desktop, say) the tests run in."""
    if len(sys.argv) < 2:
        print(namespace["__doc__"])
        return 2
    end_cleanly_on_signals()
    with around(sys.argv[1]):
        return run_suite(namespace, label, [part for part in sys.argv[2:] if part], call)
