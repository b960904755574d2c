#!/usr/bin/env bash
# Saved sets' costs, warm cache, medians of alternating runs. Figures only.
#  1. kin-search --save-set of a mixed corpus's target (1 GB) against the
#     read floor, every byte of the same tree read once with a thread a core
#     (bench/backup/floor.cpp), and the digest's own speed on one thread;
#     warm, then cold: the tree's own pages dropped from the page cache
#     before every run (evict.py), the rest of the cache left alone.
#  2. kin-search --target-set against a saved set of about 1,000,000 files
#     (the target of the manysmall corpus of 2,000,000), the target tree moved
#     away meanwhile, against the listing of the source alone with the
#     machine's threads: kin-search with the same options and a target of one
#     small file (the whole program, as the saved-set run is timed), and
#     kin-bench-listing (the counting pass alone, timed inside it).
#   bench/savedset/run.sh [BUILD_DIR]      (default: build; turns on -DKIN_BENCH=ON there)
# Settings: KIN_BENCH_DIR (default ${TMPDIR:-/tmp}/kin-bench), KIN_BENCH_ROUNDS
# (default 5), KIN_SAVEDSET_FILES (default 2000000), KIN_SAVEDSET_OPTIONS (the
# options of part 2, default --name --size --modified).
# Needs python3 and a C++ compiler.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search kin-bench-listing kin-bench-sha256 >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
lister="$build/bench/listing/kin-bench-listing"
corpus=${KIN_CORPUS:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
rounds=${KIN_BENCH_ROUNDS:-5}
files=${KIN_SAVEDSET_FILES:-2000000}
read -r -a options <<<"${KIN_SAVEDSET_OPTIONS:---name --size --modified}"
cores=$(nproc)
mkdir -p "$work"
. "$top/bench/corpus.sh"
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }
timed() { local t0; t0=$(now); "$@" >/dev/null 2>&1 || true; echo "$(now) - $t0" | bc -l; }

floor="$work/floor"
[ -x "$floor" ] || c++ -O2 -std=c++20 -pthread -o "$floor" "$top/bench/backup/floor.cpp"

echo "== 1. --save-set against reading every byte once ($cores threads)"
mixed=$(corpus_of mixed 20000 2G)
bytes=$(du -sb "$mixed/target" | cut -f1)
echo "tree: $mixed/target, $(find "$mixed/target" -type f | wc -l) files, $bytes bytes"
"$build/bench/savedset/kin-bench-sha256" 2048
set_file="$work/savedset-mixed.kinset"
"$floor" -j "$cores" "$mixed/target" >/dev/null 2>&1 || true # warms the cache
save=() floors=()
for ((r = 0; r < rounds; ++r)); do
    save+=("$(timed "$kin" -q --save-set "$set_file" --target "$mixed/target")")
    floors+=("$(timed "$floor" -j "$cores" "$mixed/target")")
done
s=$(printf '%s\n' "${save[@]}" | median)
f=$(printf '%s\n' "${floors[@]}" | median)
printf 'warm: save-set %.3f s, read floor %.3f s, ratio %.2f (%.0f MiB/s saved)\n' "$s" "$f" \
    "$(echo "$s / $f" | bc -l)" "$(echo "$bytes / $s / 1048576" | bc -l)"
save=() floors=()
for ((r = 0; r < rounds; ++r)); do
    python3 "$here/evict.py" "$mixed/target"
    save+=("$(timed "$kin" -q --save-set "$set_file" --target "$mixed/target")")
    python3 "$here/evict.py" "$mixed/target"
    floors+=("$(timed "$floor" -j "$cores" "$mixed/target")")
done
s=$(printf '%s\n' "${save[@]}" | median)
f=$(printf '%s\n' "${floors[@]}" | median)
printf 'cold: save-set %.3f s, read floor %.3f s, ratio %.2f (%.0f MiB/s saved)\n' "$s" "$f" \
    "$(echo "$s / $f" | bc -l)" "$(echo "$bytes / $s / 1048576" | bc -l)"

echo "== 2. --target-set against a saved set of the large corpus, beside listing the source"
many=$(corpus_of manysmall "$files")
saved="$work/savedset-manysmall-$files.kinset"
if [ ! -f "$saved" ]; then
    t=$(timed "$kin" -q --save-set "$saved" --target "$many/target")
    echo "saved $many/target in $t s"
fi
echo "saved set: $(($(wc -l <"$saved") - 2)) files, $(stat -c %s "$saved") bytes"
echo "source: $(find "$many/source" -type f | wc -l) files; options: ${options[*]}"
# The drive in the drawer: the saved target is away while the source is compared.
mv "$many/target" "$many/target.away"
trap 'mv "$many/target.away" "$many/target"' EXIT
"$lister" 1 0 "$many/source" >/dev/null 2>&1 || true
one="$work/savedset-one-file"
echo x >"$one"
search=() alone=() listing=()
for ((r = 0; r < rounds; ++r)); do
    search+=("$(timed "$kin" -q "${options[@]}" --source "$many/source" --target-set "$saved")")
    alone+=("$(timed "$kin" -q "${options[@]}" --source "$many/source" --target "$one")")
    listing+=("$("$lister" 1 "$((cores > 7 ? 6 : cores - 1))" "$many/source" 2>&1 |
        awk '{print $NF}' | tail -1)")
done
s=$(printf '%s\n' "${search[@]}" | median)
a=$(printf '%s\n' "${alone[@]}" | median)
l=$(printf '%s\n' "${listing[@]}" | median)
printf 'target-set %.3f s; kin-search listing the source alone %.3f s, ratio %.2f;\n' "$s" "$a" \
    "$(echo "$s / $a" | bc -l)"
printf 'the counting pass alone (kin-bench-listing) %.3f s, ratio %.2f\n' "$l" \
    "$(echo "$s / $l" | bc -l)"
pairs=$("$kin" -q "${options[@]}" --source "$many/source" --target-set "$saved" | wc -l)
echo "pairs: $pairs"
