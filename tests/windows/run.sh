#!/usr/bin/env bash
# Runs the Windows host's tests under Wine: the unit tests headless, then the application tests
# (windows_tests.py) on a private Xvfb display with the harness and the real kitbench.exe.
#
#   tests/windows/run.sh BUILD_DIR [NAME_SUBSTRING]     (a build of the windows preset)
#
# NAME_SUBSTRING picks the application tests whose names hold it; the unit tests always run.
# The application tests use a Wine prefix of their own, BUILD_DIR/wine-prefix-desktop, created on
# the first run; the unit tests use scripts/wine-tests.sh's prefix.
set -uo pipefail

if (($# < 1 || $# > 2)); then
  echo "usage: $0 BUILD_DIR [NAME_SUBSTRING]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) || exit 2
for program in wine wineserver Xvfb xclip xdotool python3; do
  if ! command -v "$program" >/dev/null; then
    echo "windows tests: $program is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

status=0
bash "$here/../../scripts/wine-tests.sh" "$build" tests/windows/kitbench_windows_unit_tests.exe ||
  status=1
python3 "$here/windows_tests.py" "$build" "${2:-}" || status=1
exit "$status"
