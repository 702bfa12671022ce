#!/usr/bin/env bash
# Installs everything the build, the app and the test suites need on Debian 12, then the page's
# npm packages. Safe to run again: apt and npm ci skip what is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  nlohmann-json3-dev libsqlite3-dev libbrotli-dev brotli libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxfixes-dev
  # page build and browser tests
  chromium
  # running and testing the desktop app
  xvfb xauth dbus dbus-x11 xdotool xclip x11-utils imagemagick trayer
  fonts-noto-cjk
  # benchmarks
  hyperfine gdu ncdu jq python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f page/package-lock.json ]; then
  command -v npm >/dev/null || { echo "set-up: the page build needs Node.js 20 with npm"; exit 1; }
  (cd page && npm ci --no-audit --no-fund --loglevel=error)
fi
