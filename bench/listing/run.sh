#!/usr/bin/env bash
# Listing both trees of a corpus as the target counting pass does, with 1, 2,
# 4 and all threads, against `find` listing the same trees with each file's
# facts; then kin-search's listing-only option sets (--size --modified,
# --name --size, --name) against `find SOURCE TARGET -printf '%s %T@ %p\n'`,
# with 1, 2, 4, 8 and all threads, find run in the same rounds. Alternating
# runs, medians, caches warm. Figures only.
#   bench/listing/run.sh [BUILD_DIR]      (default: build; turns on -DKIN_BENCH=ON there)
# KIN_BENCH_OLD names an earlier kin-search, measured beside this one in the
# same rounds ("before"); KIN_BENCH_SHAPES the corpora (default: manysmall
# mixed); KIN_BENCH_NAME_ROUNDS the rounds of --name, whose 123 million pairs
# take seconds a run (default 3; 0 leaves it out).
# Needs python3; KIN_CORPUS names another corpus maker than bench/make_corpus.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search kin-bench-listing >/dev/null
build=$(cd "$build" && pwd)
lister="$build/bench/listing/kin-bench-listing"
kin="$build/cli/kin-search"
corpus=${KIN_CORPUS:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
rounds=${KIN_BENCH_ROUNDS:-7}
nameRounds=${KIN_BENCH_NAME_ROUNDS:-3}
old=${KIN_BENCH_OLD:-}
shapes=${KIN_BENCH_SHAPES:-manysmall mixed}

die() { echo "run.sh: $*" >&2; exit 1; }
[ -x "$lister" ] || die "no $lister: configure with -DKIN_BENCH=ON and build"
[ -x "$kin" ] || die "no $kin: build the project first"
[ -z "$old" ] || [ -x "$old" ] || die "KIN_BENCH_OLD: no program at $old"
[ -f "$corpus" ] || die "no corpus maker at $corpus"

mkdir -p "$work"
. "$top/bench/corpus.sh"
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }
cores=$(nproc)
threads="1 2 4 $cores"
kinThreads=$(printf '%s\n' 1 2 4 8 "$cores" | awk -v c="$cores" '$1 <= c && !seen[$1]++' | tr '\n' ' ')
echo "cores: $cores; median of $rounds alternating runs"
mid() { echo "$1" | tr ' ' '\n' | grep . | median; }

for shape in $shapes; do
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

    echo "-- kin-search, listing-only option sets against find SOURCE TARGET -printf '%s %T@ %p\\n'"
    echo "   (pairs written to /dev/null; 'before': $([ -n "$old" ] && echo "$old" || echo 'none, KIN_BENCH_OLD unset'))"
    for opts in "--size --modified" "--name --size" "--name"; do
        n=$rounds; ts="$kinThreads 0"
        if [ "$opts" = --name ]; then
            n=$nameRounds; ts="1 0"
            [ "$n" -gt 0 ] || continue
        fi
        builds="new"; [ -n "$old" ] && builds="old new"
        declare -A took=()
        for _ in $(seq "$n"); do
            t0=$(now); find "$d/source" "$d/target" -printf '%s %T@ %p\n' >/dev/null; t1=$(now)
            took[find]+="$(awk "BEGIN {print $t1 - $t0}") "
            for t in $ts; do
                for b in $builds; do
                    prog=$kin; [ "$b" = old ] && prog=$old
                    t0=$(now)
                    # shellcheck disable=SC2086
                    "$prog" --quiet $opts --threads "$t" --source "$d/source" --target "$d/target" >/dev/null
                    t1=$(now)
                    took[$b.$t]+="$(awk "BEGIN {print $t1 - $t0}") "
                done
            done
        done
        f=$(mid "${took[find]}")
        printf '%s: find %.3f s (median of %d)\n' "$opts" "$f" "$n"
        for t in $ts; do
            line=$(printf '  threads %-8s' "$([ "$t" = 0 ] && echo default || echo "$t")")
            for b in $builds; do
                s=$(mid "${took[$b.$t]}")
                line+=$(printf '  %s %.3f s = %.2f x find' "$([ "$b" = old ] && echo before || echo now)" \
                    "$s" "$(awk "BEGIN {print $s / $f}")")
            done
            echo "$line"
        done
        unset took
    done
done
