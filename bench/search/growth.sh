#!/usr/bin/env bash
# How kin-search grows with the number of files, beside its peers on the same
# trees: for --content, --name --size and --size --modified on corpora of
# 20,000, 200,000 and 1,000,000 files, the seconds of kin-search, jdupes -r,
# fdupes -r, rdfind, a find listing of both trees and a plain parallel read
# of every byte, and each as kin-search's time over the peer's; then the
# growth with --threads 1, 2, 4 and all cores; then peak memory per target
# file at the largest size. Figures only: nothing here passes or fails.
#   bench/search/growth.sh [BUILD_DIR]      (default: build)
# Settings (environment):
#   KIN_BENCH_SIZES   files per corpus, both trees together
#                     (default "20000 200000 1000000")
#   KIN_BENCH_SHAPES  corpus shapes (default "manysmall mixed")
#   KIN_BENCH_ROUNDS  alternating rounds below 1,000,000 files (default 3)
#   KIN_BENCH_BIG_ROUNDS  rounds from 1,000,000 files on (default 1; the
#                     cache is then warmed by one plain read, not a round)
#   KIN_BENCH_LIMIT   seconds: a peer whose median run took longer is left
#                     out of the larger corpora of that shape (default 60)
#   KIN_BENCH_COLD=0  leaves the cold-cache figures out
#   KIN_BENCH_WARM=0  leaves the warm-cache figures out
#   KIN_BENCH_THREADS=0  leaves the --threads tables out
# The mixed corpora keep the 20,000-file corpus's 12.8 KiB a file (its maker's
# ceiling of 256 MiB) up to 4 GiB, where a corpus and the one before it still
# fit the page cache beside the other work of the machine: 2,560 MiB at
# 200,000 files, 4 GiB (about 4.3 KiB a file) at 1,000,000. manysmall from
# 1,000,000 files gets 512 MiB, so that its sizes are not scaled down.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search kin-bench-plainread >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
plain="$build/bench/engine/kin-bench-plainread"
alternate="$here/alternate.py"
cores=$(nproc)
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
sizes=${KIN_BENCH_SIZES:-20000 200000 1000000}
shapes=${KIN_BENCH_SHAPES:-manysmall mixed}
rounds=${KIN_BENCH_ROUNDS:-3}
big_rounds=${KIN_BENCH_BIG_ROUNDS:-1}
limit=${KIN_BENCH_LIMIT:-60}

die() { echo "growth.sh: $*" >&2; exit 1; }
[ -x "$kin" ] || die "no $kin: build the project first (cmake --build $build)"
[ -x "$plain" ] || die "no $plain: build the project first"
[ -f "$corpus" ] || die "no corpus maker at $corpus"
[ -x /usr/bin/time ] || die "GNU time (/usr/bin/time) is needed for the memory figures"

mkdir -p "$work"
. "$top/bench/corpus.sh"
need_peers

max_bytes_of() { # shape files -> the corpus maker's --max-bytes, or nothing
    case $1 in
    mixed)
        if [ "$2" -gt 20000 ]; then
            local mib=$(($2 * 256 / 20000))
            if [ "$mib" -gt 4096 ]; then echo 4G; else echo "${mib}M"; fi
        fi ;;
    manysmall) [ "$2" -gt 500000 ] && echo "$(($2 * 512 / 1000000))M" ;;
    esac
    return 0
}
rounds_of() { if [ "$1" -ge 1000000 ]; then echo "$big_rounds"; else echo "$rounds"; fi; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
field() { awk -v n="$1" -v c="$2" '$1 == n {print $c}' <<<"$3"; }
# Median seconds of the alternating runs; warm from one plain read at the
# sizes whose runs are too long for a warm-up round.
measure() { # files cases...
    local files=$1; shift
    if [ -z "${KIN_COLD:-}" ] && [ "$files" -ge 1000000 ]; then
        local d; for d in "${dirs[@]}"; do "$plain" -j "$cores" "$d" >/dev/null; done
        KIN_WARMUP=0 KIN_PEAK=${peak:-0} python3 "$alternate" "$(rounds_of "$files")" "$@"
    else
        KIN_PEAK=${peak:-0} python3 "$alternate" "$(rounds_of "$files")" "$@"
    fi
}

# A peer whose run at a size took too long stays out at the larger sizes of
# that shape, and cold from that size on.
declare -A slow=() slow_at=()
peers=(jdupes fdupes rdfind)
stamp=$(mktemp "${TMPDIR:-/tmp}/kin-growth.XXXXXX")
trap 'rm -f "$stamp"' EXIT

growth_table() {
    printf '%-9s %8s %-17s %8s %8s %8s %8s %7s %7s %9s %9s %9s %8s %8s\n' shape files options \
        kin jdupes fdupes rdfind find "read" kin/jdupes kin/fdupes kin/rdfind kin/find kin/read
    local shape files
    for shape in $shapes; do
        for files in $sizes; do
            local d; d=$(corpus_of "$shape" "$files" $(max_bytes_of "$shape" "$files"))
            dirs=("$d/source" "$d/target")
            local sets="--source $d/source --target $d/target"
            local cases=("content=$kin --quiet --content $sets"
                         "namesize=$kin --quiet --name --size $sets"
                         "sizemod=$kin --quiet --size --modified $sets"
                         "find=find $d/source $d/target -printf '%s %T@ %p\n'"
                         "read=$plain -j $cores $d/source $d/target")
            local p notes=()
            for p in "${peers[@]}"; do
                local from=${slow_at[$shape.$p]:-}
                if [ -n "$from" ] && { [ "$files" -gt "$from" ] ||
                    { [ -n "${KIN_COLD:-}" ] && [ "$files" -ge "$from" ]; }; }; then
                    notes+=("$p left out at $files files: ${slow[$shape.$p]}")
                    continue
                fi
                case $p in
                jdupes) cases+=("jdupes=jdupes -r -q $d/source $d/target") ;;
                fdupes) cases+=("fdupes=fdupes -r -q $d/source $d/target") ;;
                # A dry run that writes no results file anywhere.
                rdfind) cases+=("rdfind=rdfind -n true -makeresultsfile false $d/source $d/target") ;;
                esac
            done
            touch "$stamp"
            local out; out=$(measure "$files" "${cases[@]}")
            # Peers only read the trees; say so when anything in them changed.
            local changed; changed=$(find "$d/source" "$d/target" -cnewer "$stamp" -print -quit)
            [ -n "$changed" ] && notes+=("WARNING: $changed changed during the runs")
            for p in "${peers[@]}"; do
                local t; t=$(field "$p" 2 "$out")
                if [ -n "$t" ] && [ -z "${slow_at[$shape.$p]:-}" ] &&
                    awk "BEGIN {exit !($t > $limit)}"; then
                    slow[$shape.$p]="its median at $files files was $t s, over the limit of $limit s"
                    slow_at[$shape.$p]=$files
                fi
            done
            local o
            for o in content namesize sizemod; do
                local k; k=$(field "$o" 2 "$out")
                local row=() r=()
                for p in jdupes fdupes rdfind find read; do
                    local t; t=$(field "$p" 2 "$out")
                    row+=("${t:--}")
                    r+=("$([ -n "$t" ] && ratio "$k" "$t" || echo -)")
                done
                local label
                case $o in content) label=--content ;; namesize) label="--name --size" ;;
                    sizemod) label="--size --modified" ;; esac
                printf '%-9s %8s %-17s %8s %8s %8s %8s %7s %7s %9s %9s %9s %8s %8s\n' \
                    "$shape" "$files" "$label" "$k" "${row[@]}" "${r[@]}"
            done
            local n; for n in "${notes[@]}"; do echo "          ($n)"; done
        done
    done
}

threads_table() {
    printf '%-9s %8s %-17s %8s %8s %8s %8s %9s %9s\n' shape files options 1 2 4 "$cores" \
        "$cores/1" best
    local shape files
    for shape in $shapes; do
        for files in $sizes; do
            local d; d=$(corpus_of "$shape" "$files" $(max_bytes_of "$shape" "$files"))
            dirs=("$d/source" "$d/target")
            local o cases=()
            for o in content sizemod; do
                local flags=--content; [ $o = sizemod ] && flags="--size --modified"
                local n
                for n in 1 2 4 "$cores"; do
                    cases+=("$o.$n=$kin --quiet $flags --threads $n --source $d/source --target $d/target")
                done
            done
            local out; out=$(measure "$files" "${cases[@]}")
            for o in content sizemod; do
                local t=() n best="" bestn=""
                for n in 1 2 4 "$cores"; do
                    local s; s=$(field "$o.$n" 2 "$out"); t+=("$s")
                    if [ -z "$best" ] || awk "BEGIN {exit !($s < $best)}"; then best=$s; bestn=$n; fi
                done
                local label=--content; [ $o = sizemod ] && label="--size --modified"
                printf '%-9s %8s %-17s %8s %8s %8s %8s %9s %9s\n' "$shape" "$files" "$label" \
                    "${t[@]}" "$(ratio "${t[3]}" "${t[0]}")" "$bestn"
            done
        done
    done
}

# Peak resident memory of one --content run at the largest size, per target
# file, beside jdupes' (which holds both trees' files) on the same trees.
memory_table() {
    local files=$1
    printf '%-9s %8s %-8s %12s %16s %14s\n' shape files tool "peak KiB" "bytes/target" "bytes/file"
    local shape
    for shape in $shapes; do
        local d; d=$(corpus_of "$shape" "$files" $(max_bytes_of "$shape" "$files"))
        dirs=("$d/source" "$d/target")
        local targets all
        targets=$(find "$d/target" -type f | wc -l); all=$(($(find "$d/source" -type f | wc -l) + targets))
        local out; out=$(peak=1 measure "$files" "kin=$kin --quiet --content --source $d/source --target $d/target" \
            "jdupes=jdupes -r -q $d/source $d/target")
        local tool
        for tool in kin jdupes; do
            local kib; kib=$(field "$tool" 3 "$out")
            printf '%-9s %8s %-8s %12s %16.1f %14.1f\n' "$shape" "$files" "$tool" "$kib" \
                "$(awk "BEGIN {print $kib * 1024 / $targets}")" "$(awk "BEGIN {print $kib * 1024 / $all}")"
        done
    done
}

if [ "${KIN_BENCH_WARM:-1}" = 1 ]; then
    echo "== Growth, warm cache, $cores cores, $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo '?'):" \
        "medians of alternating runs ($rounds rounds below 1,000,000 files, $big_rounds from there), seconds"
    echo "   (find: find SOURCE TARGET -printf '%s %T@ %p\\n'; read: kin-bench-plainread -j $cores; kin/X: kin-search's time over X's)"
    growth_table
    if [ "${KIN_BENCH_THREADS:-1}" = 1 ]; then
        echo
        echo "== kin-search --threads 1, 2, 4 and $cores, warm cache: medians of alternating runs, seconds"
        threads_table
    fi
    largest=$(tr ' ' '\n' <<<"$sizes" | sort -n | tail -1)
    echo
    echo "== Peak resident memory of --content at $largest files (GNU time), warm cache"
    memory_table "$largest"
else
    echo "== $cores cores, $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo '?'); warm-cache figures left out"
fi

if [ "${KIN_BENCH_COLD:-1}" = 1 ] && [ -w /proc/sys/vm/drop_caches ] &&
    (sync && echo 1 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    # A peer too slow warm at a size stays out cold from that size on.
    echo
    echo "== Growth, cold cache (the page cache dropped before every run; no warm-up round)"
    KIN_COLD=1 growth_table
    if [ "${KIN_BENCH_THREADS:-1}" = 1 ]; then
        echo
        echo "== kin-search --threads 1, 2, 4 and $cores, cold cache"
        KIN_COLD=1 threads_table
    fi
else
    echo
    echo "(no cold-cache figures: left out, or /proc/sys/vm/drop_caches cannot be written here)"
fi
