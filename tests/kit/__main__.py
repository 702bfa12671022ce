"""python3 tests/kit session -- COMMAND [ARG...]: runs COMMAND in a private desktop (Xvfb, a
session bus and a temporary HOME, removed afterwards) and exits with its status."""

import os
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.display import session  # noqa: E402


def main(argv):
    if len(argv) < 3 or argv[0] != "session" or argv[1] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    return session(argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
