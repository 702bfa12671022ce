#!/usr/bin/env bash
# Runs the desktop tests against a build folder in one private desktop (Xvfb, session bus and a
# temporary HOME, started and removed by the test kit in tests/kit); every test gets a fresh HOME
# of its own.
# Usage: tests/desktop/run.sh <build-dir> [test-name-substring]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <build-dir> [filter]}" && pwd)
filter=${2:-}

for tool in Xvfb xdotool xwininfo xprop xclip import dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "desktop: missing $tool"; echo "desktop: 0 passed, 1 failed"; exit 1; }
done

if [ -z "${KITBENCH_DESKTOP_DIR:-}" ]; then
  exec python3 "$here/../kit" session -- "$here/run.sh" "$build" "$filter"
fi

# Each suite prints its own "...: N passed, M failed" line; the last line sums them up.
log=$(mktemp /tmp/kitbench-desktop-suite.XXXXXX)
trap 'rm -f "$log"' EXIT
status=0
passed=0
failed=0
run_suite() {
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
run_suite 1200 "$here/desktop_tests.py" "$build" "$filter"
run_suite 1200 "$here/host_extras_test.py" "$build" "$filter"
run_suite 900 "$here/clip_history_test.py" "$build" "$filter"
run_suite 1200 "$here/datatools_test.py" "$build" "$filter"
run_suite 1200 "$here/shortcut_capture_test.py" "$build" "$filter"
run_suite 1200 "$here/app_shell_test.py" "$build" "$filter"
run_suite 600 "$here/disk_view_test.py" "$build" "$filter"
echo "desktop: $passed passed, $failed failed"
exit "$status"
