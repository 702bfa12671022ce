#!/usr/bin/env bash
# Shortcut latency and idle CPU with a 10 MB clipboard text, in a private desktop (X server and
# session bus, started by the test kit) with the real executable.
# Usage: bench/host-extras/run.sh [build-dir] [seconds] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
for tool in Xvfb xdotool xclip dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/setup.sh installs it)"; exit 1; }
done
[ -x "$build/src/platform/linux/app/kitbench" ] || { echo "build $build first (cmake --build)"; exit 1; }
exec python3 "$root/tests/kit" session -- \
  python3 "$root/bench/host-extras/host_extras_bench.py" "$build" "${2:-60}" "${3:-20}"
