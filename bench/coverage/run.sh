#!/usr/bin/env bash
# What --coverage costs beside the plain Content run it rides on: medians of
# alternating runs of both on the 200,000-file corpus (and a mixed one of
# 20,000), warm cache, output thrown away, and their ratio. The goal is a
# ratio of at most 1.1. Figures only: nothing here passes or fails.
#   bench/coverage/run.sh [BUILD_DIR] [ROUNDS]     (default: build, 5)
# Needs python3 (bench/make_corpus.py makes the corpora).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
cmake --build "$build" --target kin-search >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
alternate="$top/bench/search/alternate.py"
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
mkdir -p "$work"
. "$top/bench/corpus.sh"

ratio() { awk "BEGIN {printf \"%.3f\", $1 / $2}"; }

row() { # shape files
    local d; d=$(corpus_of "$1" "$2")
    local sets="--source $d/source --target $d/target"
    local out
    out=$(python3 "$alternate" "$rounds" "content=$kin --quiet --content $sets" \
        "coverage=$kin --quiet --coverage --content $sets")
    local plain cov
    plain=$(awk '$1 == "content" {print $2}' <<<"$out")
    cov=$(awk '$1 == "coverage" {print $2}' <<<"$out")
    printf '%-20s %10s %10s %10s\n' "$1-$2" "$plain" "$cov" "$(ratio "$cov" "$plain")"
}

echo "== --coverage against the plain Content run, warm cache, $(nproc) cores: medians, seconds"
printf '%-20s %10s %10s %10s\n' corpus content coverage ratio
row manysmall 200000
row mixed 20000
