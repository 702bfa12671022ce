#!/usr/bin/env bash
# Host benchmarks in a private desktop (X server and session bus, started by the test
# kit): start-to-first-paint and memory against Chromium --app=, bridge round trips and a
# 30 MB answer. Needs a built tree (default build/release) and the built page (page/dist).
# Usage: bench/host/run.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}

exec python3 "$root/tests/kit" session -- \
  python3 "$root/bench/host/host_bench.py" "$build" "$root/page/dist" "$runs"
