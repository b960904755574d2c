#!/usr/bin/env bash
# kin-search --mirror beside the plain Content run it is built on: medians of
# alternating runs (bench/search/alternate.py), seconds, and the ratio, whose
# goal is at most 1.1 on the 200,000-file corpus. --mirror reads no file more
# than Content does; what it adds is the lookup of each source file's path in
# the target listing, a stat of the paths no listed file holds, and its lines.
# The Content run writes every similar pair; --content --unmatched makes the
# same comparisons and writes one line a source file at most, so the second
# ratio shows the cost of the mirror's own work without the pairs' output.
# Figures only: nothing here passes or fails.
#   bench/search/mirror.sh [BUILD_DIR] [ROUNDS]      (ROUNDS defaults to 5)
# KIN_BENCH_THREADS=N runs both with --threads N (default: the machine's choice).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kin-search >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
alternate="$here/alternate.py"
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
threads=()
[ -n "${KIN_BENCH_THREADS:-}" ] && threads=(--threads "$KIN_BENCH_THREADS")
mkdir -p "$work"
. "$top/bench/corpus.sh"

echo "== --mirror beside --content, $(nproc) cores, ${KIN_BENCH_THREADS:-default} threads: medians of $rounds, seconds"
printf '%-18s %9s %10s %9s %13s %14s\n' corpus content unmatched mirror mirror/content \
    mirror/unmatched
row() { # shape files
    local d; d=$(corpus_of "$1" "$2")
    local sets="--quiet ${threads[*]} --source $d/source --target $d/target"
    local out content unmatched mirror
    out=$(python3 "$alternate" "$rounds" "content=$kin --content $sets" \
        "unmatched=$kin --content --unmatched $sets" "mirror=$kin --mirror $sets")
    content=$(awk '$1 == "content" { print $2 }' <<<"$out")
    unmatched=$(awk '$1 == "unmatched" { print $2 }' <<<"$out")
    mirror=$(awk '$1 == "mirror" { print $2 }' <<<"$out")
    printf '%-18s %9s %10s %9s %13.3f %14.3f\n' "$1-$2" "$content" "$unmatched" "$mirror" \
        "$(awk -v a="$mirror" -v b="$content" 'BEGIN { print a / b }')" \
        "$(awk -v a="$mirror" -v b="$unmatched" 'BEGIN { print a / b }')"
}
row manysmall 200000
row mixed 20000
