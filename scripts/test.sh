#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds what the chosen suites need and runs them. Exits non-zero
# when any suite fails. Benchmarks are not run here (see bench/).
#
#   bash scripts/test.sh                 every suite
#   bash scripts/test.sh SUITE...        only the suites named, with the builds they need
#   bash scripts/test.sh --list          the suites' names, one a line, with what each runs
#
# Each suite asks for the builds it needs (build_release, ...); a build is made once per run,
# whichever suite asks first, and a failed build fails every suite that needs it.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

# --- the suites, in the order a full run takes them ---------------------------------------------

names=()
declare -A about=()
define() {
  names+=("$1")
  about[$1]=$2
}
define format "C++ files laid out as .clang-format says"
define typecheck "type check of the page and its browser tests"
define core "core, bridge and application unit tests (release build, ctest)"
define package "the Debian package: contents, dependencies, metadata, lintian (release build)"
define asan "core, bridge and application unit tests under AddressSanitizer and UBSan"
define windows "core, bridge and application unit tests cross-built for Windows, under Wine"
define windows-host "the Windows host under Wine: tray, shortcut, clipboard, WebView2 stand-in, installer and portable zip"
define fuzz "the command dispatcher under libFuzzer for 60 seconds"
define page "the page's unit tests (Vitest)"
define sql "the page's SQL on a private MariaDB server"
define e2e "the page in Chromium (Playwright)"
define desktop "the real executable on X11, under Xvfb"
define wayland "the real executable on Wayland, under a headless sway (and weston)"

usage() {
  echo "usage: bash scripts/test.sh [--list | SUITE...]"
  echo "suites: ${names[*]}"
}

if (($# == 1)) && [ "$1" = --list ]; then
  for name in "${names[@]}"; do printf '%-13s %s\n' "$name" "${about[$name]}"; done
  exit 0
fi
chosen=()
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    -*) echo "test.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
  if [ -z "${about[$arg]+set}" ]; then
    echo "test.sh: no suite named '$arg'; the suites are: ${names[*]}" >&2
    exit 2
  fi
  chosen+=("$arg")
done
((${#chosen[@]})) || chosen=("${names[@]}")

bash scripts/setup.sh || { echo "set-up failed"; exit 1; }
# Checks that need root, a private mount or a locale fail here rather than skip.
export KITBENCH_CHECKS_MUST_RUN=1
source scripts/node-env.sh

# --- builds: each made once per run, by the first suite that needs it ---------------------------

declare -A build_result=()
timings=()

# Configures and builds PRESET unless this run already did; the same answer every time.
build_preset() {
  local preset=$1 started=$SECONDS
  case ${build_result[$preset]:-} in
    ok) return 0 ;;
    failed) echo "--- the $preset build failed earlier in this run"; return 1 ;;
  esac
  echo "--- building $preset"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; then
    build_result[$preset]=ok
  else
    build_result[$preset]=failed
  fi
  timings+=("build $preset: $((SECONDS - started)) s (${build_result[$preset]})")
  [ "${build_result[$preset]}" = ok ]
}
# The app, its harnesses and unit tests, optimised: the core, package, desktop and Wayland suites.
build_release() { build_preset release; }
# Core, bridge and application with their unit tests under the sanitizers.
build_asan() { build_preset asan; }
# The fuzzers, with clang.
build_fuzz() { build_preset fuzz; }
# kitbench.exe, its harness and every unit test for Windows, with mingw-w64.
build_windows() { build_preset windows; }

# --- what each suite runs -----------------------------------------------------------------------

suite_format() {
  find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
}
suite_typecheck() { npm --prefix page run typecheck --silent; }
suite_core() { build_release && ctest --preset release -j "$jobs"; }
suite_package() { build_release && tests/package/check.sh "$root/build/release"; }
suite_asan() { build_asan && ctest --preset asan -j "$jobs"; }
# One Wine process per test executable (see scripts/wine-tests.sh).
suite_windows() {
  build_windows && bash scripts/wine-tests.sh build/windows tests/core/kitbench_core_tests.exe \
    tests/bridge/kitbench_bridge_tests.exe tests/app/kitbench_app_tests.exe
}
# The host's unit tests, then the real executable, its installer and portable zip (the build's
# `installer` target) and a harness on a private Xvfb display.
suite_windows-host() {
  build_windows && cmake --build --preset windows --target installer &&
    bash tests/windows/run.sh "$root/build/windows"
}
suite_fuzz() { build_fuzz && bash tests/fuzz/run.sh "$root/build/fuzz" 60; }
suite_page() { npm --prefix page test --silent; }
suite_sql() { bash tests/sql/run.sh; }
suite_e2e() { npm --prefix page run e2e --silent; }
suite_desktop() { build_release && tests/desktop/run.sh "$root/build/release"; }
suite_wayland() { build_release && tests/wayland/run.sh "$root/build/release"; }

# --- the run ------------------------------------------------------------------------------------

passed=0
failed=0
failed_names=()
for name in "${chosen[@]}"; do
  started=$SECONDS
  echo "=== $name: ${about[$name]}"
  if "suite_$name"; then
    passed=$((passed + 1))
    echo "=== $name passed ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    failed_names+=("$name")
    echo "=== $name FAILED ($((SECONDS - started)) s)"
  fi
  timings+=("suite $name: $((SECONDS - started)) s, its builds included")
done

echo
printf '%s\n' "${timings[@]}"
if ((failed)); then printf 'failed suite: %s\n' "${failed_names[@]}"; fi
echo "suites: $passed passed, $failed failed"
((failed == 0))
