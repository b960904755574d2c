#!/usr/bin/env bash
# The single-threaded engine (--threads 1) beside an earlier build, on the
# trees of run.sh: medians of alternating runs, seconds, and ratios. The
# earlier build is run as it chooses (its default) and, when it knows the
# setting, with --threads 1 as well, so a difference made by threads it used
# shows apart from one made by the engine itself. Figures only.
#   KIN_BASELINE=/path/to/an/earlier/kin-search bench/search/single.sh [BUILD_DIR] [ROUNDS]
# ROUNDS (default 9) applies to the small trees; the runs of several seconds
# take 3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-9}
baseline=${KIN_BASELINE:?set KIN_BASELINE to an earlier kin-search}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
alternate="$here/alternate.py"
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
mkdir -p "$work"
. "$top/bench/corpus.sh"

# An earlier build without the setting refuses it as a usage error (2).
baseline_threads=0
d=$(corpus_of bigfiles 40)
status=0
"$baseline" --quiet --threads 1 --content --source "$d/source" --target "$d/target" \
    >/dev/null 2>&1 || status=$?
[ "$status" -ne 2 ] && baseline_threads=1

echo "== kin-search --threads 1 beside $baseline, $(nproc) cores: medians, seconds"
printf '%-28s %-18s %8s %8s %8s %8s %9s %9s %9s\n' options corpus before before-1 kin-1 kin \
    kin-1/bef kin-1/bef1 kin/bef
row() { # options shape files rounds
    local d; d=$(corpus_of "$2" "$3")
    local sets="--quiet $1 --source $d/source --target $d/target"
    local cases=("before=$baseline $sets" "kin1=$kin --threads 1 $sets" "kin=$kin $sets")
    [ "$baseline_threads" = 1 ] && cases+=("before1=$baseline --threads 1 $sets")
    local out; out=$(python3 "$alternate" "$4" "${cases[@]}")
    local b b1 k1 k
    b=$(awk '$1 == "before" {print $2}' <<<"$out")
    b1=$(awk '$1 == "before1" {print $2}' <<<"$out"); b1=${b1:--}
    k1=$(awk '$1 == "kin1" {print $2}' <<<"$out")
    k=$(awk '$1 == "kin" {print $2}' <<<"$out")
    local r1="-"
    [ "$b1" != "-" ] && r1=$(awk "BEGIN {printf \"%.2f\", $k1 / $b1}")
    printf '%-28s %-18s %8s %8s %8s %8s %9s %9s %9s\n' "$1" "$2-$3" "$b" "$b1" "$k1" "$k" \
        "$(awk "BEGIN {printf \"%.2f\", $k1 / $b}")" "$r1" "$(awk "BEGIN {printf \"%.2f\", $k / $b}")"
}
for spec in mixed:20000 samesize:20000 bigfiles:40; do
    row --content "${spec%%:*}" "${spec##*:}" "$rounds"
done
row --content manysmall 200000 3
for options in "--name --size" "--size --modified"; do
    row "$options" mixed 20000 "$rounds"
    row "$options" manysmall 200000 "$rounds"
done
row --name mixed 20000 "$rounds"
row --name manysmall 200000 3
