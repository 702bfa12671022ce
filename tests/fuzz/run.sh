#!/usr/bin/env bash
# Runs every fuzzer for a bounded time from its seed corpus. Usage: run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work" /tmp/kitbench-fuzz-*' EXIT

cp -r "$here/corpus/dispatcher" "$work/corpus"
"$build/tests/fuzz/dispatcher_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" 2>&1 | tail -n 12
