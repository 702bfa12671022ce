#!/usr/bin/env bash
# Shortcut latency and idle CPU with a 10 MB clipboard text, each on a private Xvfb and session
# bus with the real executable. Usage: bench/host-extras/run.sh [build-dir] [seconds] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
for tool in Xvfb xdotool xclip dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/setup.sh installs it)"; exit 1; }
done
[ -x "$build/src/app/kitbench" ] || { echo "build $build first (cmake --build)"; exit 1; }
exec python3 "$(dirname "$0")/host_extras_bench.py" "$build" "${2:-60}" "${3:-20}"
