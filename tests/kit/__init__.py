"""The test kit shared by the desktop (X11), Wayland and Windows suites and the host benchmarks.

- waiting:   `wait_for` and `stays` (every wait and every watch), `expect`, `NotArrived`
- processes: ending processes and process groups, `Lines`, `Process`, clean ends on signals
- display:   Xvfb on a display of its own choosing (-displayfd), a private session bus,
             `Desktop` / `private_desktop` / `session`
- protocol:  `HarnessClient`, the JSON-lines channel both harness programs speak
- suite:     `run_suite` / `suite_main`, the runner every suite's tests go through
- x11:       X11 primitives (libX11 through ctypes, xdotool, xwininfo)

Put the `tests` folder on sys.path and `import kit`. Run a command inside a private desktop:

    python3 tests/kit session -- COMMAND [ARG...]
"""

from .display import (DESKTOP_VARIABLE, Desktop, private_desktop, session,  # noqa: F401
                      start_session_bus, start_xvfb)
from .processes import (Lines, Process, end, end_cleanly_on_signals, end_group,  # noqa: F401
                        read_line)
from .protocol import HarnessClient, HarnessError, announcements  # noqa: F401
from .suite import run_suite, suite_main  # noqa: F401
from .waiting import NotArrived, expect, stays, wait_for, wait_or_false  # noqa: F401
