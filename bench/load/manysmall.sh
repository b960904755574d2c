#!/usr/bin/env bash
# The window over the manysmall corpus of make_corpus.py (1,000,000 files by
# default) under Content: the run's time, the longest event gap, the pairs
# held, the peak memory and the boxes the run showed. Figures only.
#   bench/load/manysmall.sh [BUILD FOLDER] [FILES] [CORPUS FOLDER]
# Needs python3 (bench/make_corpus.py makes the corpus), unless CORPUS FOLDER
# already holds it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
files=${2:-1000000}
corpus=${3:-${TMPDIR:-/tmp}/kin-manysmall-$files}
[ -x /usr/bin/time ] || { echo "manysmall.sh: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
[ -d "$corpus/source" ] || [ -f "$top/bench/make_corpus.py" ] ||
    { echo "manysmall.sh: no corpus maker at $top/bench/make_corpus.py" >&2; exit 2; }
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_load_window >/dev/null
[ -d "$corpus/source" ] ||
    python3 "$top/bench/make_corpus.py" --shape manysmall --files "$files" "$corpus" >&2
find "$corpus/source" "$corpus/target" -printf '%s\n' >/dev/null # warm the cache
log=$(mktemp)
trap 'rm -f "$log"' EXIT
read -r ms gap pairs < <(/usr/bin/time -v -o "$log" "$build/bench/load/bench_load_window" \
    "$corpus/source" "$corpus/target" content 2> >(grep -v propagateSizeHints >&2))
peak=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$log")
echo "manysmall $files files, Content, in the window"
echo "  run until the summary  $ms ms"
echo "  longest event gap      $gap ms"
echo "  pairs held             $pairs"
echo "  peak resident          $((peak / 1024)) MiB"
