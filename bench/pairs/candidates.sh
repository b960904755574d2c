#!/usr/bin/env bash
# The cost per candidate pair and per written pair: kin-search on the trees
# where every source meets thousands of candidates, against jdupes and a
# `find` listing of both trees, and against an earlier kin-search when one is
# given. Runs alternate round after round; medians of wall-clock seconds,
# output thrown away. Figures only: nothing here passes or fails.
#   bench/pairs/candidates.sh [BUILD_DIR] [ROUNDS]     (default: build, 5)
# KIN_BASELINE=/path/to/an/earlier/kin-search adds its figures beside ours;
# KIN_HUGE=1 adds the 1,000,000-file tree (1.4 billion pairs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search >/dev/null
kin=$(cd "$build" && pwd)/cli/kin-search
baseline=${KIN_BASELINE:-}
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
alternate="$top/bench/search/alternate.py"
# shellcheck source=../corpus.sh
. "$top/bench/corpus.sh"
mkdir -p "$work"
manysmall=$(corpus_of manysmall 200000)
samesize=$(corpus_of samesize 20000)

echo "kin-search per candidate pair, $(nproc) cores, $rounds rounds (median seconds)"
listing() { echo "find=find $* -printf '%s %T@ %p\\n'"; }
# name peers -- arguments: one row, kin-search (and the baseline) beside peers.
row() {
    local name=$1
    shift
    local peers=()
    while [ "$1" != "--" ]; do
        peers+=("$1")
        shift
    done
    shift
    local cases=("new=$kin --quiet $*")
    [ -n "$baseline" ] && cases+=("old=$baseline --quiet $*")
    python3 "$alternate" "$rounds" "${cases[@]}" "${peers[@]}" | awk -v name="$name" '
        { t[$1] = $2; order[++n] = $1 }
        END {
            line = name
            for (i = 1; i <= n; ++i) line = line sprintf("  %s %.2f s", order[i], t[order[i]])
            for (i = 1; i <= n; ++i)
                if (order[i] != "new") line = line sprintf("  new/%s %.2f", order[i], t["new"] / t[order[i]])
            print line
        }'
}

row content-manysmall-200k "jdupes=jdupes -r -q $manysmall/source $manysmall/target" \
    "$(listing "$manysmall/source" "$manysmall/target")" -- \
    --content --source "$manysmall/source" --target "$manysmall/target"
row name-manysmall-200k "$(listing "$manysmall/source" "$manysmall/target")" -- \
    --name --source "$manysmall/source" --target "$manysmall/target"
row size-samesize-20k "$(listing "$samesize/source" "$samesize/target")" -- \
    --size --source "$samesize/source" --target "$samesize/target"
row json-content-manysmall-200k -- \
    --json --content --source "$manysmall/source" --target "$manysmall/target"
# 1.4 billion pair lines: minutes a round, so only when asked.
if [ -n "${KIN_HUGE:-}" ]; then
    huge=$(corpus_of manysmall 1000000 512M)
    row content-manysmall-1M "jdupes=jdupes -r -q $huge/source $huge/target" -- \
        --content --source "$huge/source" --target "$huge/target"
fi
