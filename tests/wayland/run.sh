#!/usr/bin/env bash
# Runs the Wayland tests against a build folder: a private headless sway (as the user nobody
# when run as root) with XWayland and a session bus, started and removed by the tests.
# Usage: tests/wayland/run.sh <build-dir> [test-name-substring]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <build-dir> [filter]}" && pwd)
filter=${2:-}

for tool in sway swaymsg weston Xvfb Xwayland xhost xclip wl-copy wl-paste wtype grim gdbus dbus-daemon setpriv python3; do
  command -v "$tool" >/dev/null || { echo "wayland: missing $tool"; echo "wayland: 0 passed, 1 failed"; exit 1; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ||
  { echo "wayland: missing python3-dbus or python3-gi"; echo "wayland: 0 passed, 1 failed"; exit 1; }

exec timeout 900 python3 "$here/wayland_tests.py" "$build" "$filter"
