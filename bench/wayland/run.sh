#!/usr/bin/env bash
# Clipboard watcher figures on Wayland (headless sway): change-to-page latency and idle CPU of
# the watcher thread, data-control against the X11 watcher on XWayland.
# Usage: bench/wayland/run.sh <build-dir> [rounds] [idle-seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <build-dir> [rounds] [idle-seconds]}" && pwd)
exec python3 "$here/clipboard_bench.py" "$build" "${2:-20}" "${3:-20}"
