#!/usr/bin/env bash
# Makes the Debian package in a configured desktop build folder and checks it the way Debian would:
# what it holds and where, its computed dependencies, the desktop entry and AppStream metadata
# through their validators, and lintian (any error fails).
#
# usage: tests/package/check.sh BUILD_DIR        e.g. tests/package/check.sh build/release
# Needs: lintian appstream desktop-file-utils dpkg-dev file devscripts (Debian packages).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" 2>/dev/null && pwd) || { echo "package: no build folder $1" >&2; exit 2; }
[ -f "$build/CPackConfig.cmake" ] || {
  echo "package: $build has no CPackConfig.cmake (not a configured desktop build)" >&2
  exit 2
}
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian appstreamcli desktop-file-validate \
  hardening-check; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing" >&2; exit 2; }
done

passed=0
failed=0
failures=()
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); failures+=("$1"); echo "FAILED: $1"; }
check() {  # check DESCRIPTION COMMAND... : passes when the command succeeds
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

scratch=$(mktemp -d /tmp/kitbench-package-check.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A package left from an earlier run must not pass for this one.
rm -f "$build"/kitbench_*.deb
echo "== building the package in $build"
if ! cmake --build "$build" --target package >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAILED: cmake --build $build --target package"
  echo "package: 0 passed, 1 failed"
  exit 1
fi
shopt -s nullglob
debs=("$build"/kitbench_*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
  cat "$scratch/cpack.log"
  echo "FAILED: expected one kitbench_*.deb in $build, found ${#debs[@]}: ${debs[*]}"
  echo "package: 0 passed, 1 failed"
  exit 1
fi
deb=${debs[0]}
echo "== $deb"

field() { dpkg-deb -f "$deb" "$1"; }
package=$(field Package)
version=$(field Version)
arch=$(field Architecture)
depends=$(field Depends)
dpkg-deb -f "$deb" | sed "s/^/  /"

# --- control fields -------------------------------------------------------------------------------
check "file name is kitbench_<version>_amd64.deb ($(basename "$deb"))" \
  test "$(basename "$deb")" = "${package}_${version}_${arch}.deb" -a "$package" = kitbench -a "$arch" = amd64
version_in_cmake=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
check "package version $version is the project's ($version_in_cmake)" test "$version" = "$version_in_cmake"
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0; do
  check "Depends names $lib" grep -Eq "(^|, )$lib( |,|$)" <<<"$depends"
done
# dpkg-shlibdeps writes minimum versions from the symbols the executable uses; a typed list would not.
check "Depends was computed by dpkg-shlibdeps (libc6 with a minimum version)" \
  grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends"
check "Maintainer is set" grep -q '<.*@.*>' <<<"$(field Maintainer)"
check "Section is devel or utils" grep -Eqx 'devel|utils' <<<"$(field Section)"

# --- contents -------------------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$scratch/contents"
paths=$(awk '{print $6}' "$scratch/contents" | sed 's|^\./|/|')
has() { grep -qxF "$1" <<<"$paths"; }
expected=(/usr/bin/kitbench
          /usr/lib/kitbench/web-extensions/libkitbench_answer_reader.so
          /usr/share/applications/kitbench.desktop
          /usr/share/metainfo/com.kitbench.app.metainfo.xml
          /usr/share/man/man1/kitbench.1.gz
          /usr/share/doc/kitbench/copyright
          /usr/share/doc/kitbench/changelog.gz)
for size in 16 24 32 48 64 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kitbench.png")
done
for path in "${expected[@]}"; do
  check "package holds $path" has "$path"
done
outside=$(grep -v '^/usr/' <<<"$paths" | grep -vx '/' || true)
check "every file installs under /usr (not the build folder's prefix)${outside:+: $outside}" test -z "$outside"
not_root=$(awk '$2 != "root/root" {print $6}' "$scratch/contents")
check "every entry is owned by root/root${not_root:+: $not_root}" test -z "$not_root"

dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
check "/usr/bin/kitbench is a stripped executable ($(file -b "$root/usr/bin/kitbench" | cut -c1-60)...)" \
  bash -c 'test -x "$1" && file -b "$1" | grep -q "ELF 64-bit.*, stripped"' _ "$root/usr/bin/kitbench"
# The web process loads every library in its extension folder: that is ours alone.
extensions=$(ls "$root/usr/lib/kitbench/web-extensions")
check "the web extension folder holds only the answer reader, a stripped library ($extensions)" \
  bash -c 'test "$2" = libkitbench_answer_reader.so && file -b "$1/$2" | grep -q "ELF 64-bit.*shared object.*, stripped"' \
  _ "$root/usr/lib/kitbench/web-extensions" "$extensions"
for size in 16 24 32 48 64 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/kitbench.png
  check "the ${size}x${size} icon is a ${size} x ${size} PNG" \
    bash -c 'file -b "$1" | grep -q "^PNG image data, $2 x $2,"' _ "$icon" "$size"
done

# --- desktop entry and AppStream metadata -----------------------------------------------------------
desktop=$root/usr/share/applications/kitbench.desktop
metainfo=$root/usr/share/metainfo/com.kitbench.app.metainfo.xml
if desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 && [ ! -s "$scratch/desktop.log" ]; then
  pass "desktop-file-validate kitbench.desktop (no errors or hints)"
else
  cat "$scratch/desktop.log"
  fail "desktop-file-validate kitbench.desktop"
fi
check "the desktop entry runs kitbench with the kitbench icon" \
  bash -c 'grep -qx "Exec=kitbench" "$1" && grep -qx "Icon=kitbench" "$1"' _ "$desktop"
# Pedantic hints are shown but only errors, warnings and infos fail (--strict).
if appstreamcli validate --no-net --pedantic --strict "$metainfo" >"$scratch/appstream.log" 2>&1; then
  pass "appstreamcli validate com.kitbench.app.metainfo.xml"
else
  fail "appstreamcli validate com.kitbench.app.metainfo.xml"
fi
sed 's/^/  appstream: /' "$scratch/appstream.log"
check "the metainfo's launchable is the packaged desktop entry" \
  grep -q '<launchable type="desktop-id">kitbench.desktop</launchable>' "$metainfo"
check "the metainfo lists a release $version" grep -q "<release version=\"$version\"" "$metainfo"
changelog_version=$(zcat "$root/usr/share/doc/kitbench/changelog.gz" | sed -n '1s/^kitbench (\([^)]*\)).*/\1/p')
check "the changelog's newest entry is $version (it is $changelog_version)" test "$changelog_version" = "$version"

# --- lintian --------------------------------------------------------------------------------------
# lintian notes on stderr that it runs as root; that line is not about the package.
lintian --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1
lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" | sed 's/^/  lintian: /'
errors=$(grep -c '^E: ' "$scratch/lintian.log" || true)
# Exit status 1 is lintian's own verdict of errors; anything above it means lintian itself failed.
check "lintian ran (exit status $lintian_status)" test "$lintian_status" -le 1
check "lintian reports no errors ($errors)" test "$errors" -eq 0 -a "$lintian_status" -eq 0
hardening_tags=$(grep -c ' hardening-' "$scratch/lintian.log" || true)
check "lintian finds every binary hardened ($hardening_tags hardening tags)" test "$hardening_tags" -eq 0

# --- hardening ------------------------------------------------------------------------------------
# Every ELF file in the package: position independent, stack protector, fortified calls,
# read-only relocations bound at start (hardening-check from devscripts). The code is compiled
# with -fcf-protection too, but Debian 12's C start files (Scrt1.o, crti.o, crtn.o) carry no CET
# mark, so the linker can mark no program there and that check is left out. The web extension's
# only calls that could be fortified take sizes known at run time, which the compiler cannot
# check, so hardening-check finds no fortified call there and its fortify check is left out for it.
check "the executable is hardened" hardening-check --quiet --nocfprotection "$root/usr/bin/kitbench"
for binary in $(find "$root" -type f -name '*.so' -exec file {} + | awk -F: '/ELF/ {print $1}'); do
  check "${binary#"$root"} is hardened" \
    hardening-check --quiet --nocfprotection --nofortify "$binary"
done

echo
if [ "$failed" -ne 0 ]; then
  echo "what failed:"
  printf '  %s\n' "${failures[@]}"
fi
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
