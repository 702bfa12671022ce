#!/usr/bin/env bash
# Runs the desktop tests against a build folder: starts a private Xvfb and session bus, gives
# every run a temporary HOME, and removes everything it started when done.
# Usage: tests/desktop/run.sh <build-dir> [test-name-substring]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <build-dir> [filter]}" && pwd)
filter=${2:-}

for tool in Xvfb xdotool xwininfo import dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "desktop: missing $tool"; echo "desktop: 0 passed, 1 failed"; exit 1; }
done

scratch=$(mktemp -d /tmp/kitbench-desktop-run.XXXXXX)
xvfb_pid=""
bus_pid=""
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# A display number that no other X server holds.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "desktop: no free display"; echo "desktop: 0 passed, 1 failed"; exit 1; }

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
export DISPLAY=":$display"

dbus-daemon --session --nofork --nopidfile --address="unix:path=$scratch/bus" \
  --print-address=1 >"$scratch/bus-address" 2>/dev/null &
bus_pid=$!
for _ in $(seq 50); do
  [ -s "$scratch/bus-address" ] && break
  sleep 0.1
done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GTK_A11Y=none PYTHONDONTWRITEBYTECODE=1

# Each suite prints its own "...: N passed, M failed" line; the last line sums them up.
status=0
passed=0
failed=0
run_suite() {
  local log="$scratch/suite.log"
  timeout "$1" python3 "${@:2}" 2>&1 | tee "$log"
  local code=${PIPESTATUS[0]}
  local counts
  counts=$(grep -Eo '[0-9]+ passed, [0-9]+ failed$' "$log" | tail -1)
  if [ -n "$counts" ]; then
    passed=$((passed + $(echo "$counts" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$counts" | cut -d' ' -f3)))
  else
    failed=$((failed + 1))  # the suite broke before it could report
  fi
  [ "$code" -eq 0 ] || status=1
}
run_suite 600 "$here/desktop_tests.py" "$build" "$filter"
run_suite 300 "$here/host_extras_test.py" "$build" "$filter"
run_suite 300 "$here/datatools_test.py" "$build" "$filter"
echo "desktop: $passed passed, $failed failed"
exit "$status"
