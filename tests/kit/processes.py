"""Processes the tests start: reading a daemon's first line, ending a process or a whole process
group, lines read as they come, an executable started in a test's home, and ending cleanly on
SIGTERM and SIGINT."""

import os
import select
import signal
import subprocess
import tempfile
import threading

from .waiting import NotArrived, wait_for


def read_line(stream, timeout, what):
    """One line from a pipe a starting daemon writes to, or NotArrived."""
    ready, _, _ = select.select([stream], [], [], timeout)
    line = stream.readline().strip() if ready else ""
    if not line:
        raise NotArrived("%s (no answer on its pipe)" % what)
    return line


def end(proc, grace=10):
    """Ends a process: SIGTERM, and SIGKILL when it is still there after `grace` seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def end_group(child, grace=30):
    """Ends the process group `child` leads (started with start_new_session=True)."""
    try:
        os.killpg(child.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        child.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()


def _stop_on_signal(number, _frame):
    raise SystemExit(128 + number)


def end_cleanly_on_signals():
    """SIGTERM and SIGINT end the process through its `finally` blocks, so what it started
    is stopped and removed (a suite ended by `timeout`, a run interrupted)."""
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, _stop_on_signal)


class Lines:
    """The lines a process writes to a pipe, read as they come (without blocking the test)."""

    def __init__(self, stream):
        self._lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def _take(self):
        with self._lock:
            return [self._lines.pop(0)] if self._lines else None

    def next(self, timeout, what):
        """The next line, once written."""
        return wait_for(self._take, timeout, what, step=0.01)[0]


class Process:
    """An executable started in a test's home (anything with a folder `root` and a
    `spawn(argv, **kwargs)` that ends what it started when the home closes), its stderr kept in a
    file there."""

    def __init__(self, home, argv, **kwargs):
        fd, self.stderr_path = tempfile.mkstemp(prefix="stderr-", suffix=".txt", dir=home.root)
        with os.fdopen(fd, "wb") as stderr:
            self.proc = home.spawn(argv, stderr=stderr, **kwargs)
        self.pid = self.proc.pid

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as source:
            return source.read()

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=60):
        """The exit status, once the process has ended."""
        wait_for(lambda: not self.running(), timeout, "the process to end")
        return self.proc.returncode

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()
