"""Every wait on something that must happen, and every watch over something that must not, goes
through `wait_for` and `stays`. Nothing here times anything: a deadline only bounds a wait."""

import time


class NotArrived(AssertionError):
    """What a test waited for did not happen in time."""


def _text(what):
    return what() if callable(what) else what


def wait_for(condition, timeout, what, step=0.05):
    """Polls `condition` until it returns something true and returns that. After `timeout`
    seconds raises NotArrived naming `what` (a text, or a function giving one, so the message can
    show the state at that moment)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise NotArrived("gave up after %g s waiting for %s" % (timeout, _text(what)))
        time.sleep(step)


def wait_or_false(condition, timeout):
    """Like wait_for, but a timeout is an answer (False) rather than an error."""
    try:
        return wait_for(condition, timeout, "")
    except NotArrived:
        return False


def stays(condition, period, what, step=0.05):
    """Checks that `condition` holds all through `period` seconds: for what must not happen,
    where there is no event to wait for. A loaded machine can only make this check weaker."""
    deadline = time.monotonic() + period
    while True:
        if not condition():
            raise AssertionError("no longer true: %s" % _text(what))
        if time.monotonic() >= deadline:
            return
        time.sleep(step)


def expect(condition, message):
    """An assertion that also holds under python -O."""
    if not condition:
        raise AssertionError(_text(message))
