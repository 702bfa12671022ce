#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/src/platform/linux/app/kitbench
