#!/usr/bin/env bash
# Listing both trees of a corpus as the target counting pass does, with 1, 2,
# 4 and all threads, against `find` listing the same trees with each file's
# facts; then kin-search's listing-only option sets with the same thread
# counts. Alternating runs, medians, caches warm. Figures only.
#   bench/listing/run.sh [BUILD_DIR]      (default: build; turns on -DKIN_BENCH=ON there)
# Needs python3 and ../shared/bench/make_corpus.py beside the repository
# (or KIN_CORPUS naming it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search kin-bench-listing >/dev/null
build=$(cd "$build" && pwd)
lister="$build/bench/listing/kin-bench-listing"
kin="$build/cli/kin-search"
corpus=${KIN_CORPUS:-$top/../shared/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
rounds=${KIN_BENCH_ROUNDS:-7}

die() { echo "run.sh: $*" >&2; exit 1; }
[ -x "$lister" ] || die "no $lister: configure with -DKIN_BENCH=ON and build"
[ -x "$kin" ] || die "no $kin: build the project first"
[ -f "$corpus" ] || die "no corpus maker at $corpus (expected ../shared/bench/make_corpus.py next to the repository)"

mkdir -p "$work"
. "$top/bench/corpus.sh"
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }
cores=$(nproc)
threads="1 2 4 $cores"
echo "cores: $cores; median of $rounds alternating runs"

for shape in manysmall mixed; do
    files=200000; [ "$shape" = mixed ] && files=20000
    d=$(corpus_of "$shape" "$files")
    echo
    echo "== $shape, $files files: listing with each file's facts"
    declare -A took=()
    for _ in $(seq "$rounds"); do
        t0=$(now); find "$d/source" "$d/target" -printf '%s %T@ %i %p\n' >/dev/null; t1=$(now)
        took[find]+="$(awk "BEGIN {print $t1 - $t0}") "
        # One process lists with every thread count in turn (1 = the caller's thread alone).
        list=""; for t in $threads; do list+="${list:+,}$([ "$t" = 1 ] && echo 0 || echo "$t")"; done
        while read -r word count secs; do
            [ "$word" = threads ] && took[$count]+="$secs "
        done < <("$lister" 1 "$list" "$d/source" "$d/target")
    done
    f=$(echo "${took[find]}" | tr ' ' '\n' | grep . | median)
    printf '%-12s %8.3f s\n' find "$f"
    for t in $threads; do
        s=$(echo "${took[$t]}" | tr ' ' '\n' | grep . | median)
        printf '%-12s %8.3f s  %5.2f x find\n' "$t thread$([ "$t" = 1 ] || echo s)" "$s" \
            "$(awk "BEGIN {print $s / $f}")"
    done
    unset took

    echo "-- kin-search, listing-only option sets (pairs written to /dev/null)"
    for opts in "--size --modified" "--name --size"; do
        declare -A took=()
        for _ in $(seq "$rounds"); do
            for t in $threads; do
                t0=$(now)
                # shellcheck disable=SC2086
                "$kin" --quiet $opts --threads "$t" --source "$d/source" --target "$d/target" >/dev/null
                t1=$(now)
                took[$t]+="$(awk "BEGIN {print $t1 - $t0}") "
            done
        done
        line=$(printf '%-20s' "$opts")
        for t in $threads; do
            s=$(echo "${took[$t]}" | tr ' ' '\n' | grep . | median)
            line+=$(printf '  %s: %.3f s (%.2f x find)' "$t" "$s" "$(awk "BEGIN {print $s / $f}")")
        done
        echo "$line"
        unset took
    done
done
