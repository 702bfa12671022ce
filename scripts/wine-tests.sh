#!/usr/bin/env bash
# Runs GoogleTest executables of the Windows build under Wine, headless, and exits non-zero when
# any of them fails, crashes or is missing.
#
#   scripts/wine-tests.sh BUILD_DIR TEST.exe...     (each TEST.exe relative to BUILD_DIR)
#
# Each executable runs all its tests in one Wine process: starting Wine costs seconds, so a
# process per test case (as ctest would) takes many times longer than the tests themselves.
# The Wine prefix lives in BUILD_DIR/wine-prefix; it is created on the first run only.
set -uo pipefail

if (($# < 2)); then
  echo "usage: $0 BUILD_DIR TEST.exe..." >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
shift

export WINEPREFIX=$build/wine-prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: the tests need neither, and their absence would otherwise ask to download
# them. No winedbg: a crashing test ends with its exception code instead of waiting in a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# Headless: nothing here opens a window, and no display is needed or used.
unset DISPLAY WAYLAND_DISPLAY

# A test that hangs is stopped after this long, so the run ends with a message instead of
# holding the machine; it is far beyond what the tests need.
deadline=20m

# Marks a prefix whose creation finished; a half-made one (an interrupted first run) is remade.
ready=$WINEPREFIX/.kitbench-ready
if [ ! -f "$ready" ]; then
  echo "wine-tests: creating the Wine prefix $WINEPREFIX (first run only)"
  rm -rf "$WINEPREFIX"
  if ! wine wineboot.exe --init </dev/null >/dev/null 2>&1 || ! wineserver -w; then
    echo "wine-tests: could not create the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
  touch "$ready"
fi

status=0
for test in "$@"; do
  exe=$build/$test
  log=$exe.log
  echo "--- $test"
  if [ ! -f "$exe" ]; then
    echo "wine-tests: $exe was not built" >&2
    status=1
    continue
  fi
  # The Windows C runtime writes CRLF line ends; they are turned back into plain ones.
  timeout --kill-after=30s "$deadline" wine "$exe" --gtest_color=no </dev/null |
    tr -d '\r' | tee "$log"
  rc=${PIPESTATUS[0]}
  if ((rc == 124 || rc == 137)); then
    echo "wine-tests: $test did not finish within $deadline" >&2
    wineserver -k
    status=1
  elif ((rc != 0)); then
    echo "wine-tests: $test exited with status $rc" >&2
    status=1
  elif ! grep -q '^\[==========\] .* ran\.' "$log"; then
    # Wine passes on only the low byte of a crash's exception code, so a zero status alone does
    # not prove the run got to its end.
    echo "wine-tests: $test ended without GoogleTest's closing summary" >&2
    status=1
  fi
done

# Wine's server for this prefix outlives the tests by a few seconds; wait for it, so nothing
# started here is left running.
wineserver -w
exit "$status"
