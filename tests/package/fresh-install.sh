#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 root (debootstrap's minbase, nothing else), starts
# the app there, then purges the package: the package's Depends must bring every run-time library on
# their own, and purging must leave none of its files behind.
#
# usage (as root): tests/package/fresh-install.sh DEB|BUILD_DIR
#   DEB is kitbench_<version>_amd64.deb, or a build folder holding one (tests/package/check.sh
#   makes it). The minbase root is the cached tarball FRESH_BASE (default
#   /var/tmp/kitbench-debian12-base.tar) that the shared fresh-root tool makes; every run unpacks a
#   new copy, and removes it again whatever happens.
#
# The app runs inside the root against an X server (Xvfb) started outside it: the root gets the
# package and what apt pulls in for it, nothing more. Needs Xvfb and xdotool on this machine.
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DEB|BUILD_DIR" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "fresh-install: run as root" >&2; exit 2; }
deb=$1
if [ -d "$deb" ]; then
  shopt -s nullglob
  found=("$deb"/kitbench_*_amd64.deb)
  shopt -u nullglob
  [ ${#found[@]} -eq 1 ] || { echo "fresh-install: expected one kitbench_*_amd64.deb in $deb, found ${#found[@]}" >&2; exit 2; }
  deb=${found[0]}
fi
[ -f "$deb" ] || { echo "fresh-install: no package $deb" >&2; exit 2; }
deb=$(readlink -f "$deb")
base=${FRESH_BASE:-/var/tmp/kitbench-debian12-base.tar}
[ -s "$base" ] || { echo "fresh-install: no minbase tarball $base (the shared fresh-root tool makes it)" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "fresh-install: $tool is missing" >&2; exit 2; }
done

started=$(date +%s)
passed=0
failed=0
failures=()
note() { echo "[$(( $(date +%s) - started )) s] $*"; }
pass() { passed=$((passed + 1)); note "ok: $1"; }
fail() { failed=$((failed + 1)); failures+=("$1"); note "FAILED: $1"; }

root=$(mktemp -d /var/tmp/kitbench-package-fresh-XXXXXX)
chmod 755 "$root"
xvfb_pid=""
app_pid=""
mounts=()

# Every process whose root is the fresh root: the app and whatever it or a package's scripts started.
processes_in_root() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && echo "${proc#/proc/}"
  done
}

cleanup() {
  local pid m
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  for pid in $(processes_in_root); do kill -KILL "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[i]}
    umount -R "$m" 2>/dev/null || umount -lR "$m" 2>/dev/null || echo "fresh-install: could not unmount $m" >&2
  done
  # --one-file-system: should a mount have survived, nothing of this machine is removed through it.
  rm -rf --one-file-system "$root"
  [ -e "$root" ] && echo "fresh-install: could not remove $root" >&2
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_root() {  # in_root COMMAND...: runs a command in the root with a minimal environment
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

note "unpacking $base into $root"
tar -C "$root" -xf "$base" || { echo "fresh-install: could not unpack $base" >&2; exit 1; }

# The same package sources, apt settings and extra certificate authorities as this machine, as the
# shared fresh-root tool copies them: Debian's own sources only.
rm -f "$root/etc/apt/sources.list"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
else
  grep -E '^deb .*/debian(-security)? ' /etc/apt/sources.list >"$root/etc/apt/sources.list"
fi
cp -a /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/"
mkdir -p "$root/usr/local/share/ca-certificates"
cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
printf '127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# No daemon a package installs is started inside the root (the usual rule for a chroot).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

for m in proc sys dev; do
  mount --rbind "/$m" "$root/$m" && mount --make-rslave "$root/$m" && mounts+=("$root/$m") \
    || { echo "fresh-install: could not mount /$m in the root" >&2; exit 1; }
done

cp "$deb" "$root/tmp/" || exit 1
package_file=/tmp/$(basename "$deb")

# --- install ------------------------------------------------------------------------------------
note "apt-get update"
if ! in_root apt-get update -q >"$root/tmp/apt-update.log" 2>&1; then
  cat "$root/tmp/apt-update.log"
  fail "apt-get update in the fresh root"
else
  note "apt-get install -y $package_file"
  if in_root apt-get install -y -q "$package_file" >"$root/tmp/apt-install.log" 2>&1; then
    pulled=$(grep -c '^Setting up ' "$root/tmp/apt-install.log")
    pass "apt-get install of $(basename "$deb") (set up $pulled packages)"
  else
    tail -40 "$root/tmp/apt-install.log"
    fail "apt-get install of $(basename "$deb")"
  fi
fi

status=$(in_root dpkg-query -W -f '${Status}' kitbench 2>/dev/null)
if [ "$status" = "install ok installed" ]; then
  pass "dpkg says kitbench is installed"
  in_root dpkg -L kitbench >"$root/tmp/kitbench.list"
  files=$(wc -l <"$root/tmp/kitbench.list")
  note "the package installed $files paths"

  tools=$(in_root sh -c 'for t in gcc g++ cc c++ cmake node nodejs npm; do command -v $t; done')
  if [ -z "$tools" ]; then pass "no compiler, cmake or node in the root"; else fail "build tools in the root: $tools"; fi

  # The interface is Chinese: the recommended CJK font came along (fc-list is fontconfig's, which
  # GTK pulls in).
  if in_root fc-list :lang=zh-cn family | grep -q .; then
    pass "a font for Simplified Chinese is installed ($(in_root fc-list :lang=zh-cn family | head -n1))"
  else
    fail "no font for Simplified Chinese in the root"
  fi

  missing=$(in_root ldd /usr/bin/kitbench | grep 'not found')
  if [ -z "$missing" ]; then pass "every library of /usr/bin/kitbench resolves"; else fail "libraries not found: $missing"; fi

  # --- run ------------------------------------------------------------------------------------
  Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp -noreset >"$root/tmp/xvfb.display" 2>"$root/tmp/xvfb.log" &
  xvfb_pid=$!
  display=""
  for _ in $(seq 600); do  # Xvfb writes its display number once it accepts clients
    display=$(head -n1 "$root/tmp/xvfb.display" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    cat "$root/tmp/xvfb.log"
    fail "Xvfb started (no display number within 60 s)"
  else
    display=:$display
    # The X socket: the root's /tmp gets the machine's socket folder (the abstract socket would
    # also do, but a file socket works wherever the client library looks).
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounts+=("$root/tmp/.X11-unix")
    mkdir -p "$root/tmp/home/.config" "$root/tmp/runtime"
    chmod 700 "$root/tmp/runtime"
    note "starting kitbench on $display"
    chroot "$root" /usr/bin/env -i HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config \
      XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 DISPLAY="$display" GDK_BACKEND=x11 \
      NO_AT_BRIDGE=1 PATH=/usr/bin:/bin /usr/bin/kitbench >"$root/tmp/app.log" 2>&1 &
    app_pid=$!  # chroot and env exec, so this is the app's own process id

    # wait_for DEADLINE DESCRIPTION COMMAND...: polls until the command succeeds or the app ends.
    wait_for() {
      local deadline=$(( $(date +%s) + $1 )) what=$2
      shift 2
      while ! "$@"; do
        if ! kill -0 "$app_pid" 2>/dev/null; then fail "$what (the app ended first)"; return 1; fi
        if [ "$(date +%s)" -ge "$deadline" ]; then fail "$what (nothing after $1 s)"; return 1; fi
        sleep 0.2
      done
      pass "$what"
    }
    main_window() {  # the app's own main window, by title and owning process
      local w
      for w in $(DISPLAY=$display xdotool search --name '^Kitbench 开发工具箱$' 2>/dev/null); do
        [ "$(DISPLAY=$display xdotool getwindowpid "$w" 2>/dev/null)" = "$app_pid" ] \
          && DISPLAY=$display xdotool getwindowname "$w" >/dev/null 2>&1 && return 0
      done
      return 1
    }
    web_process() {  # a WebKit web process among the app's descendants
      ps -e -o pid=,ppid=,comm= | awk -v top="$app_pid" '
        { parent[$1] = $2; name[$1] = $3 }
        END { for (p in parent) if (name[p] ~ /^WebKitWebProc/) {
                for (q = parent[p]; q != "" && q > 1; q = parent[q]) if (q == top) { found = 1; break } }
              exit !found }'
    }
    wait_for 180 "the window \"Kitbench 开发工具箱\" of the app's process appears" main_window
    wait_for 180 "a WebKit web process runs under the app" web_process
    wait_for 180 "the app made its database in the temporary HOME" \
      test -s "$root/tmp/home/.config/com.kitbench.app/kitbench.db"
    if kill -0 "$app_pid" 2>/dev/null; then
      kill "$app_pid"
      wait "$app_pid" 2>/dev/null
      pass "ended the app"
    fi
    app_pid=""
    note "the app's output:"
    sed 's/^/  app: /' "$root/tmp/app.log"
    for pid in $(processes_in_root); do kill -KILL "$pid" 2>/dev/null; done
    umount "$root/tmp/.X11-unix" && unset 'mounts[-1]'
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi

  # --- purge ----------------------------------------------------------------------------------
  note "apt-get purge -y kitbench"
  if in_root apt-get purge -y -q kitbench >"$root/tmp/apt-purge.log" 2>&1; then
    pass "apt-get purge -y kitbench"
  else
    cat "$root/tmp/apt-purge.log"
    fail "apt-get purge -y kitbench"
  fi
  status=$(in_root dpkg-query -W -f '${Status}' kitbench 2>/dev/null)
  # dpkg -l's first column: the wanted state, then the actual one, where "n" is not installed.
  listed=$(in_root dpkg -l kitbench 2>/dev/null | awk '$2 == "kitbench" {print $1}')
  if [ -n "$listed" ] && [ "${listed:1:1}" != n ]; then
    fail "dpkg -l kitbench still lists it as $listed ($status)"
  else
    pass "dpkg -l kitbench shows it gone (${listed:-no entry}${status:+; $status})"
  fi
  # Each path of the package is gone, except folders another installed package still owns.
  left=()
  while IFS= read -r path; do
    [ "$path" = /. ] && continue
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then
      continue
    fi
    left+=("$path")
  done <"$root/tmp/kitbench.list"
  if [ ${#left[@]} -eq 0 ]; then
    pass "none of the package's $files paths is left, but folders other packages own"
  else
    fail "left after purge: ${left[*]}"
  fi
else
  fail "dpkg says kitbench is installed (status: ${status:-none})"
fi

echo
[ "$failed" -ne 0 ] && { echo "what failed:"; printf '  %s\n' "${failures[@]}"; }
echo "fresh-install: $passed passed, $failed failed after $(( $(date +%s) - started )) s"
[ "$failed" -eq 0 ]
