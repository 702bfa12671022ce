#!/usr/bin/env bash
# Compares the directory scanner with du, gdu, ncdu and the system-call floor on the standard
# synthetic trees, side by side in one hyperfine run per tree size, and prints medians, ratios and
# peak memory.
#
# usage: bench/scan/run.sh [WORK_DIR]        (trees and results go there; default /tmp/kitbench-scan)
#   KITBENCH_SCAN_SIZES  tree sizes in files (default "30000 300000 1000000")
#   KITBENCH_SCAN_RUNS   timed runs per command (default 10)
#   KITBENCH_SHARED      the shared material folder (default ../shared beside the repository)
# The trees are sparse files and take almost no disk; a tree that exists is reused. The path of
# WORK_DIR must not contain spaces.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
shared=${KITBENCH_SHARED:-$repo/../shared}/bench
work=${1:-/tmp/kitbench-scan}
sizes=${KITBENCH_SCAN_SIZES:-30000 300000 1000000}
runs=${KITBENCH_SCAN_RUNS:-10}
build=$repo/build/bench-scan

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

  echo "== $n files: timing (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  hyperfine -N --style basic --warmup 2 --runs "$runs" --export-json "$work/hyperfine-$n.json" \
    -n kitbench "$scan $tree" \
    -n "floor statx 2 threads" "$floor -m statx -t 2 $tree" \
    -n "du" "du -sb --apparent-size $tree" \
    -n "gdu" "gdu -n -p -a $tree" \
    -n "ncdu" "ncdu -0 -o /dev/null $tree" >/dev/null

  echo "== $n files: peak memory"
  scan_kb=$(peak_kb "$scan" "$tree")
  gdu_kb=$(peak_kb gdu -n -p -a "$tree")

  python3 - "$work/hyperfine-$n.json" "$scan_kb" "$gdu_kb" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
median = {name: r["median"] for name, r in results.items()}
for name, r in results.items():
    print(f"   {name:24} median {r['median']:.3f} s  (min {r['min']:.3f}, max {r['max']:.3f})")
ours = median["kitbench"]
best_name = min(("du", "gdu", "ncdu"), key=median.get)
speedup = median[best_name] / ours
to_floor = ours / median["floor statx 2 threads"]
scan_kb, gdu_kb = int(sys.argv[2]), int(sys.argv[3])
print(f"   fastest other tool: {best_name}; kitbench is {speedup:.2f}x faster (target >= 1.6)")
print(f"   kitbench / two-thread floor: {to_floor:.2f} (target <= 1.4)")
print(f"   peak memory: kitbench {scan_kb / 1024:.0f} MB, gdu {gdu_kb / 1024:.0f} MB, "
      f"ratio {scan_kb / gdu_kb:.2f} (target < 0.25)")
print(f"   load average after the run: {sys.argv[4]}")
EOF
done
