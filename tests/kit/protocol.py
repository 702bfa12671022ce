"""The JSON-lines channel the test harness programs speak (tests/desktop/harness.cpp on Linux,
tests/windows/harness.cpp on Windows), one JSON object per line:

- a request on the harness's stdin:     {"id": 7, "cmd": "NAME", ...its fields}
- its answer on the harness's stdout:   {"id": 7, "ok": true, "value": ...}
                                     or {"id": 7, "ok": false, "error": "what went wrong"}
- an announcement on its stdout:        {"event": "NAME", ...its fields}

Answers may come in any order; each carries its request's id. Lines that are not JSON objects
(anything else the process prints) are skipped.
"""

import json
import threading

from .waiting import wait_for


class HarnessError(AssertionError):
    """The harness answered a request with an error, or stopped answering."""


def announcements(output):
    """The announcements in the whole output of a harness run that has ended (bytes or text)."""
    found = []
    for raw in output.splitlines():
        try:
            line = json.loads(raw)
        except ValueError:
            continue
        if isinstance(line, dict) and "event" in line:
            found.append(line)
    return found


class HarnessClient:
    """The channel to one harness process `proc` (stdin and stdout binary pipes). `describe_end`
    gives a text for messages once the process has ended (its stderr, say)."""

    def __init__(self, proc, describe_end=lambda: ""):
        self.proc = proc
        self._describe_end = describe_end
        self._lock = threading.Lock()
        self._answers = {}
        self._events = []
        self._ended = False
        self._next_id = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            try:
                line = json.loads(raw)
            except ValueError:
                continue  # something else the process printed
            with self._lock:
                if isinstance(line, dict) and "id" in line:
                    self._answers[line["id"]] = line
                elif isinstance(line, dict):
                    self._events.append(line)
        with self._lock:
            self._ended = True

    def _raise_ended(self, what):
        raise HarnessError("the harness ended (status %s) before %s; %s"
                           % (self.proc.wait(), what, self._describe_end()))

    def _take_event(self, names, what):
        with self._lock:
            ended = self._ended  # everything it wrote is in the list once this is true
            for event in self._events:
                if event.get("event") in names:
                    self._events.remove(event)
                    return event
        if ended:
            self._raise_ended(what)
        return None

    def _take_answer(self, ident, what):
        with self._lock:
            ended = self._ended
            answer = self._answers.pop(ident, None)
        if answer is None and ended:
            self._raise_ended(what)
        return answer

    def wait_event(self, name, timeout=60):
        """The first announcement named `name` (or any of a tuple of names) not taken yet; it is
        taken. Announcements of other names stay for later waits."""
        names = (name,) if isinstance(name, str) else tuple(name)
        what = "the harness to announce %s" % " or ".join(names)
        return wait_for(lambda: self._take_event(names, what), timeout, what, step=0.01)

    def send(self, request):
        """Writes one request without waiting for its answer."""
        self.proc.stdin.write((json.dumps(request) + "\n").encode())
        self.proc.stdin.flush()

    def start(self, cmd, **fields):
        """Sends a request with an id of its own and returns the id, without waiting."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        self.send({"id": ident, "cmd": cmd, **fields})
        return ident

    def answer(self, ident, cmd, timeout=60):
        """The value of the answer to request `ident` (a `cmd`); an error answer raises."""
        what = "the harness to answer %s" % cmd
        answer = wait_for(lambda: self._take_answer(ident, what), timeout, what, step=0.01)
        if not answer["ok"]:
            raise HarnessError("%s failed: %s" % (cmd, answer["error"]))
        return answer.get("value")

    def request(self, cmd, timeout=60, **fields):
        """Sends a request and returns its answer's value."""
        return self.answer(self.start(cmd, **fields), cmd, timeout)
