#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs every test suite. Exits non-zero when
# any suite fails. Benchmarks are not run here (see bench/).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh || { echo "set-up failed"; exit 1; }
# Checks that need root, a private mount or a locale fail here rather than skip.
export KITBENCH_CHECKS_MUST_RUN=1
source scripts/node-env.sh

passed=0
failed=0
failed_names=()
suite() {
  local name=$1 started=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
    echo "=== $name passed ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    failed_names+=("$name")
    echo "=== $name FAILED ($((SECONDS - started)) s)"
  fi
}

jobs=$(nproc)

# Every C++ file as the repository's .clang-format lays it out; names the files that differ.
cpp_format() {
  find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
}

core_release() {
  cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" &&
    ctest --preset release -j "$jobs"
}
core_sanitized() {
  cmake --preset asan >/dev/null && cmake --build --preset asan -j "$jobs" &&
    ctest --preset asan -j "$jobs"
}
# The core, the bridge and the application cross-built for 64-bit Windows, their tests run under
# Wine (one process per test executable; see scripts/wine-tests.sh).
windows_wine() {
  cmake --preset windows >/dev/null && cmake --build --preset windows -j "$jobs" &&
    bash scripts/wine-tests.sh build/windows tests/core/kitbench_core_tests.exe \
      tests/bridge/kitbench_bridge_tests.exe tests/app/kitbench_app_tests.exe
}
# The Windows host (kitbench.exe of the same build) under Wine: its unit tests, then the real
# executable and a harness on a private Xvfb display (tests/windows/run.sh).
windows_host() {
  bash tests/windows/run.sh "$root/build/windows"
}
fuzz_dispatcher() {
  cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs" &&
    bash tests/fuzz/run.sh "$root/build/fuzz" 60
}

suite "C++ format" cpp_format
if [ -f page/package.json ]; then
  suite "page type check (page and browser tests)" npm --prefix page run typecheck --silent
fi
suite "core (release)" core_release
suite "Debian package" tests/package/check.sh "$root/build/release"
suite "core (address and UB sanitizers)" core_sanitized
suite "core, bridge and application on Windows (mingw-w64, Wine)" windows_wine
suite "Windows host under Wine (tray, shortcut, clipboard, missing runtime, WebView2 stand-in)" windows_host
suite "dispatcher fuzzing" fuzz_dispatcher
if [ -f page/package.json ]; then
  suite "page unit tests" npm --prefix page test --silent
  suite "page SQL on MariaDB" bash tests/sql/run.sh
  suite "page browser tests" npm --prefix page run e2e --silent
fi
if [ -x tests/desktop/run.sh ]; then
  suite "desktop" tests/desktop/run.sh "$root/build/release"
fi
# The same executable on Wayland, under a headless sway (and weston) of its own.
suite "Wayland desktop (headless sway)" tests/wayland/run.sh "$root/build/release"

echo
if ((failed)); then printf 'failed suite: %s\n' "${failed_names[@]}"; fi
echo "suites: $passed passed, $failed failed"
((failed == 0))
