#!/usr/bin/env bash
# Compares the directory scanner with du, gdu, ncdu and the system-call floor (at several thread
# counts) on the standard synthetic trees, side by side in one hyperfine run per tree size and
# cache state, and prints medians, ratios and peak memory.
#
# Warm: the trees' metadata is in the page cache (what a second scan of a folder sees). Cold: the
# caches are dropped before every run (echo 3 > /proc/sys/vm/drop_caches, which needs root or a
# password-less sudo; without either the cold table is left out and the script says so).
#
# usage: bench/scan/run.sh [WORK_DIR]        (trees and results go there; default /tmp/kitbench-scan)
#   KITBENCH_SCAN_SIZES          tree sizes in files (default "30000 300000 1000000")
#   KITBENCH_SCAN_RUNS           timed warm runs per command (default 10)
#   KITBENCH_SCAN_COLD_RUNS      timed cold runs per command (default 3)
#   KITBENCH_SCAN_MODES          "warm", "cold" or both (default "warm cold")
#   KITBENCH_SCAN_FLOOR_THREADS  thread counts of the floor walk (default "2 4 8 16 32")
#   KITBENCH_SHARED              the shared material folder (default ../shared beside the repository)
#   KITBENCH_SCAN_BUILD          the build folder of the bench executable (default build/bench-scan)
# The trees are sparse files and take almost no disk; a tree that exists is reused. The path of
# WORK_DIR must not contain spaces.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
shared=${KITBENCH_SHARED:-$repo/../shared}/bench
work=${1:-/tmp/kitbench-scan}
sizes=${KITBENCH_SCAN_SIZES:-30000 300000 1000000}
runs=${KITBENCH_SCAN_RUNS:-10}
cold_runs=${KITBENCH_SCAN_COLD_RUNS:-3}
modes=${KITBENCH_SCAN_MODES:-warm cold}
floor_threads=${KITBENCH_SCAN_FLOOR_THREADS:-2 4 8 16 32}
build=${KITBENCH_SCAN_BUILD:-$repo/build/bench-scan}

for tool in hyperfine gdu ncdu du python3 gcc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/setup.sh installs it)"; exit 1; }
done

echo "== building the bench executable ($build) and the floor walk"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKITBENCH_DESKTOP=OFF \
  -DKITBENCH_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target kitbench_scan_bench >/dev/null
gcc -O2 -pthread "$shared/floor-walk.c" -o "$build/floor-walk"
scan=$build/bench/kitbench_scan_bench
floor=$build/floor-walk
mkdir -p "$work"

# How to drop the page cache here, if at all.
drop=""
if [[ " $modes " == *" cold "* ]]; then
  if [ "$(id -u)" = 0 ] && sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches' 2>/dev/null; then
    drop="sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'"
  elif sudo -n sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches' 2>/dev/null; then
    drop="sudo -n sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'"
  else
    echo "== cold mode: cannot drop the page cache here (needs root or password-less sudo);"
    echo "   only the warm table is measured"
    modes=${modes//cold/}
  fi
fi

# One hyperfine run of every command on one tree; $1 warm or cold, $2 the tree size.
time_tree() {
  local mode=$1 n=$2 tree=$work/tree-$2
  local -a options=(--warmup 2 --runs "$runs")
  [ "$mode" = cold ] && options=(--prepare "$drop" --runs "$cold_runs")
  local -a floors=()
  for t in $floor_threads; do floors+=(-n "floor statx $t threads" "$floor -m statx -t $t $tree"); done
  echo "== $n files, $mode: timing (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  hyperfine -N --style basic "${options[@]}" --export-json "$work/hyperfine-$mode-$n.json" \
    -n kitbench "$scan $tree" \
    "${floors[@]}" \
    -n "du" "du -sb --apparent-size $tree" \
    -n "gdu" "gdu -n -p -a $tree" \
    -n "ncdu" "ncdu -0 -o /dev/null $tree" >/dev/null
  python3 - "$work/hyperfine-$mode-$n.json" "$mode" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
median = {name: r["median"] for name, r in results.items()}
mode = sys.argv[2]
print("   | command | median s | min s | max s |")
print("   |---|---|---|---|")
for name, r in results.items():
    print(f"   | {name} | {r['median']:.3f} | {r['min']:.3f} | {r['max']:.3f} |")
ours = median["kitbench"]
best_name = min(("du", "gdu", "ncdu"), key=median.get)
floors = {k: v for k, v in median.items() if k.startswith("floor")}
best_floor = min(floors, key=floors.get)
target = "2.5" if mode == "cold" else "2"
floor_target = "1.1" if mode == "cold" else "1.15"
print(f"   fastest other tool: {best_name}; kitbench is {median[best_name] / ours:.2f}x faster "
      f"(target >= {target})")
print(f"   kitbench / best floor ({best_floor}): {ours / floors[best_floor]:.2f} (target <= {floor_target})")
if "floor statx 2 threads" in median:
    print(f"   kitbench / two-thread floor: {ours / median['floor statx 2 threads']:.2f}")
print(f"   load average after the run: {sys.argv[3]}")
EOF
}

# Peak resident memory of one run, in kilobytes.
peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

for n in $sizes; do
  tree=$work/tree-$n
  summary=$work/summary-$n.json
  if [ ! -f "$summary" ]; then
    echo "== generating $tree"
    rm -rf "$tree" && mkdir -p "$tree"
    python3 "$shared/gen-tree.py" "$tree" "$n" 42 >"$summary.tmp"
    mv "$summary.tmp" "$summary"
  fi

  echo "== $n files: checking the answer"
  first=$("$scan" "$tree" 2>"$work/totals-$n.txt" | sha256sum)
  second=$("$scan" "$tree" 2>/dev/null | sha256sum)
  python3 - "$summary" "$work/totals-$n.txt" "$first" "$second" <<'EOF'
import json, sys
summary = json.load(open(sys.argv[1]))
got = dict(kv.split("=") for kv in open(sys.argv[2]).read().split())
ok = int(got["files"]) == summary["files"] and int(got["size"]) == summary["total_file_bytes"]
print(f"   totals: {got['files']} files, {got['size']} bytes, {int(got['json_bytes']) / 1e6:.1f} MB "
      f"of JSON ({'match' if ok else 'DO NOT MATCH'} the generator's summary)")
print(f"   deterministic: {'yes' if sys.argv[3] == sys.argv[4] else 'NO'}")
if not ok or sys.argv[3] != sys.argv[4]:
    sys.exit(1)
EOF

  for mode in $modes; do time_tree "$mode" "$n"; done

  echo "== $n files: peak memory"
  scan_kb=$(peak_kb "$scan" "$tree")
  gdu_kb=$(peak_kb gdu -n -p -a "$tree")

  echo "   peak memory: kitbench $((scan_kb / 1024)) MB, gdu $((gdu_kb / 1024)) MB," \
    "ratio $(python3 -c "print(f'{$scan_kb / $gdu_kb:.2f}')") (target <= 0.2)"

  # The export of the whole result, as the disk view's export writes it (the scan before it is
  # not counted); the median of three runs per format.
  echo "== $n files: export of the whole result"
  for format in csv json; do
    times=()
    for _ in 1 2 3; do times+=("$("$scan" --export "$format" "$work/export-$n.$format" "$tree")"); done
    bytes=$(stat -c %s "$work/export-$n.$format")
    python3 -c "import statistics, sys; t = statistics.median(map(float, sys.argv[2:])); \
print(f'   {sys.argv[1]}: median {t:.2f} s for {$n:,} files, {$bytes / 1e6:.1f} MB (target < 3 s at 1,000,000)')" \
      "$format" "${times[@]}"
    rm -f "$work/export-$n.$format"
  done
done
