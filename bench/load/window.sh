#!/usr/bin/env bash
# Load benchmark, the window's part: one run in the window, offscreen, over
# 200,000 files (mostly empty), against a plain find over the same trees.
# Prints figures and ratios, never passes or fails.
#   bench/load/window.sh [BUILD FOLDER] [FILES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
files=${2:-200000}
[ -x /usr/bin/time ] || { echo "window.sh: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_load_window >/dev/null
bench=$build/bench/load/bench_load_window

work=$(mktemp -d "${TMPDIR:-/tmp}/kin-load-window-XXXXXX")
trap 'python3 "$top/tests/hostile/make_hostile_tree.py" "$work/t" --cleanup; rm -rf "$work"' EXIT
echo "making $files files under $work ..." >&2
python3 "$top/tests/hostile/make_hostile_tree.py" "$work/t" --load "$files" >/dev/null
src=$work/t/src
tgt=$work/t/tgt
mkdir -p "$work/tiny/src" "$work/tiny/tgt"
: >"$work/tiny/src/a"
: >"$work/tiny/tgt/a"

# Warm the cache once so every timed run sees the same state.
find "$src" "$tgt" -printf '%s %T@ %p\n' >/dev/null

peak_kib() { sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$1"; }
wall_s() { # "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:01.23" as seconds
    sed -n 's/^.*Elapsed (wall clock).*: //p' "$1" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'
}

/usr/bin/time -v -o "$work/find.time" find "$src" "$tgt" -printf '%s %T@ %p\n' >/dev/null
find_wall=$(wall_s "$work/find.time")
# The window with its trees and lists but next to no files: what a run adds
# over this is what the files cost.
/usr/bin/time -v -o "$work/base.time" "$bench" "$work/tiny/src" "$work/tiny/tgt" name >/dev/null 2>"$work/base.err"
base_rss=$(peak_kib "$work/base.time")
printf 'files: %d   find: %.2f s   window at rest: %d KiB peak\n' "$files" "$find_wall" "$base_rss"

for opts in name size,content; do
    /usr/bin/time -v -o "$work/run.time" "$bench" "$src" "$tgt" "$opts" >"$work/run.out" 2>"$work/run.err"
    read -r run_ms gap_ms pairs <"$work/run.out"
    python3 - "$opts" "$run_ms" "$gap_ms" "$pairs" "$(wall_s "$work/run.time")" \
        "$(peak_kib "$work/run.time")" "$base_rss" "$find_wall" "$files" <<'PY'
import sys
opts, run_ms, gap_ms, pairs, wall, rss, base, fwall, files = sys.argv[1:]
run_s, gap_ms, pairs, wall = float(run_ms) / 1000, int(gap_ms), int(pairs), float(wall)
rss, base, fwall, files = int(rss), int(base), float(fwall), int(files)
print("window %-13s run %6.2f s = %6.1f x find (process %6.2f s)   peak %7d KiB ="
      " %6.1f bytes a file over the window at rest   longest event gap %d ms   pairs %d"
      % (opts, run_s, run_s / max(fwall, 0.01), wall, rss, (rss - base) * 1024 / files,
         gap_ms, pairs))
PY
done
