#!/usr/bin/env bash
# Ratios of kin-search against common tools on the same trees, memory per
# target file, and the longest gap between two message pumps while one large
# file is read. Figures only: nothing here passes or fails.
#   bench/search/run.sh [BUILD_DIR]      (default: build)
# KIN_BASELINE=/path/to/an/earlier/kin-search adds its figures beside ours
# (before and after, measured in the same run). KIN_BENCH_PART=content stops
# after the Content tables; KIN_BENCH_PART=growth runs growth.sh alone (the
# growth from 20,000 to 1,000,000 files; its settings are described there).
# Needs python3 (bench/make_corpus.py makes the corpora); installs jdupes, fdupes and rdfind when missing (root or sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ "${KIN_BENCH_PART:-all}" = growth ] && exec "$here/growth.sh" "$build"
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target kin-search kin-bench-pumpgap kin-bench-plainread >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
gap="$build/bench/engine/kin-bench-pumpgap"
plain="$build/bench/engine/kin-bench-plainread"
alternate="$here/alternate.py"
baseline=${KIN_BASELINE:-}
cores=$(nproc)
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}

die() { echo "run.sh: $*" >&2; exit 1; }
[ -x "$kin" ] || die "no $kin: build the project first (cmake --build $build)"
[ -x "$gap" ] || die "no $gap: build the project first"
[ -f "$corpus" ] || die "no corpus maker at $corpus"
[ -x /usr/bin/time ] || die "GNU time (/usr/bin/time) is needed for the memory figures"

mkdir -p "$work"
. "$top/bench/corpus.sh"
need_peers

# Best of three wall-clock seconds, output thrown away, caches warm.
seconds() {
    local best=""
    for _ in 1 2 3; do
        local t0 t1
        t0=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s.%N)
        local t; t=$(awk "BEGIN {print $t1 - $t0}")
        if [ -z "$best" ] || awk "BEGIN {exit !($t < $best)}"; then best=$t; fi
    done
    printf '%.3f' "$best"
}
# Mean wall-clock seconds of five runs, output thrown away, caches warm: the
# Content cases differ by less than one run's spread on a loaded machine.
mean_seconds() {
    "$@" >/dev/null 2>&1 || true
    local t0 t1
    t0=$(date +%s.%N)
    for _ in 1 2 3 4 5; do "$@" >/dev/null 2>&1 || true; done
    t1=$(date +%s.%N)
    awk "BEGIN {printf \"%.3f\", ($t1 - $t0) / 5}"
}
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
peak_kib() { { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }

# One row of the Content table: medians of alternating runs of kin-search,
# the baseline (when given), jdupes, and a plain read of every byte on one
# and on all cores.
content_row() { # shape files rounds
    local d; d=$(corpus_of "$1" "$2")
    local sets="--source $d/source --target $d/target"
    local cases=("kin=$kin --quiet --content $sets" "jdupes=jdupes -r -q $d/source $d/target"
                 "read1=$plain $d/source $d/target" "readN=$plain -j $cores $d/source $d/target")
    [ -n "$baseline" ] && cases+=("before=$baseline --quiet --content $sets")
    local out; out=$(python3 "$alternate" "$3" "${cases[@]}")
    local k j r1 rn b
    k=$(awk '$1 == "kin" {print $2}' <<<"$out"); j=$(awk '$1 == "jdupes" {print $2}' <<<"$out")
    r1=$(awk '$1 == "read1" {print $2}' <<<"$out"); rn=$(awk '$1 == "readN" {print $2}' <<<"$out")
    b=$(awk '$1 == "before" {print $2}' <<<"$out"); b=${b:--}
    printf '%-10s %8s %8s %8s %8s %8s %10s %10s %10s\n' "$1" "$b" "$k" "$j" "$r1" "$rn" \
        "$(ratio "$k" "$j")" "$(ratio "$k" "$rn")" "$([ "$b" = - ] && echo - || ratio "$k" "$b")"
}
content_table() {
    printf '%-10s %8s %8s %8s %8s %8s %10s %10s %10s\n' corpus before kin jdupes read-1 "read-$cores" \
        kin/jdupes kin/readN kin/before
    content_row mixed 20000 5
    content_row samesize 20000 5
    content_row bigfiles 40 5
    content_row manysmall 200000 3
}

echo "== Content, warm cache, $cores cores: medians of alternating runs, seconds"
content_table
# KIN_BENCH_COLD=0 leaves the cold-cache figures out.
if [ "${KIN_BENCH_COLD:-1}" = 1 ] && [ -w /proc/sys/vm/drop_caches ]; then
    echo
    echo "== The same, cold cache (the page cache dropped before every run)"
    KIN_COLD=1 content_table
else
    echo
    echo "(no cold-cache figures: left out, or /proc/sys/vm/drop_caches cannot be written here)"
fi

echo
echo "== kin-search --content with --threads 1, 2, 4 and $cores: medians of alternating runs, seconds"
printf '%-10s %8s %8s %8s %8s\n' corpus 1 2 4 "$cores"
for spec in mixed:20000 samesize:20000 bigfiles:40; do
    d=$(corpus_of "${spec%%:*}" "${spec##*:}")
    cases=()
    for n in 1 2 4 "$cores"; do
        cases+=("t$n=$kin --quiet --content --threads $n --source $d/source --target $d/target")
    done
    out=$(python3 "$alternate" 5 "${cases[@]}")
    printf '%-10s %8s %8s %8s %8s\n' "${spec%%:*}" $(awk '{print $2}' <<<"$out")
done

echo
echo "== Bytes read by one Content run (bigfiles: near-copies differ near the end)"
d=$(corpus_of bigfiles 40)
echo "kin:    $("$gap" "$d/source" "$d/target")"
if [ -n "$baseline" ] && [ -x "$(dirname "$baseline")/../bench/engine/kin-bench-pumpgap" ]; then
    echo "before: $("$(dirname "$baseline")/../bench/engine/kin-bench-pumpgap" "$d/source" "$d/target")"
fi
# KIN_BENCH_PART=content stops here.
[ "${KIN_BENCH_PART:-all}" = content ] && exit 0

echo
echo "== Content: kin-search --content against jdupes -r and fdupes -r (20,000 files, mean of 5)"
printf '%-10s %10s %10s %10s %12s %12s\n' corpus kin jdupes fdupes kin/jdupes kin/fdupes
for shape in mixed samesize; do
    d=$(corpus_of "$shape" 20000)
    k=$(mean_seconds "$kin" --quiet --content --source "$d/source" --target "$d/target")
    j=$(mean_seconds jdupes -r -q "$d/source" "$d/target")
    f=$(mean_seconds fdupes -r -q "$d/source" "$d/target")
    printf '%-10s %10s %10s %10s %12s %12s\n' "$shape" "$k" "$j" "$f" "$(ratio "$k" "$j")" "$(ratio "$k" "$f")"
done

echo
echo "== Name, Size+Modified against one find listing of both trees (manysmall, 200,000 files)"
d=$(corpus_of manysmall 200000)
find_s=$(seconds find "$d/source" "$d/target" -printf '%s %T@ %p\n')
name_s=$(seconds "$kin" --quiet --name --source "$d/source" --target "$d/target")
sm_s=$(seconds "$kin" --quiet --size --modified --source "$d/source" --target "$d/target")
printf '%-16s %8s s  %6s x find\n' find "$find_s" 1.00 --name "$name_s" "$(ratio "$name_s" "$find_s")" \
    "--size --modified" "$sm_s" "$(ratio "$sm_s" "$find_s")"

echo
echo "== Peak memory per target file (one source file; the pairs are streamed)"
tiny="$work/tiny"; mkdir -p "$tiny/s" "$tiny/t"; : >"$tiny/s/x"; : >"$tiny/t/x"
base=$(peak_kib "$kin" --quiet --name --source "$tiny/s" --target "$tiny/t")
one="$work/one-source"; mkdir -p "$one"; : >"$one/no-such-name.zzz"
empty="$work/empty-1000000"
if [ ! -f "$empty/.done" ]; then
    rm -rf "$empty"
    python3 - "$empty" <<'PY'
import os, sys
root = sys.argv[1]
for folder in range(1000):
    path = os.path.join(root, "f%03d" % folder)
    os.makedirs(path)
    for i in range(1000):
        open(os.path.join(path, "file%04d.dat" % i), "wb").close()
PY
    touch "$empty/.done"
fi
for target in "$d/target" "$d/source $d/target" "$empty"; do
    args=(); n=0
    for t in $target; do args+=(--target "$t"); n=$((n + $(find "$t" -type f | wc -l))); done
    peak=$(peak_kib "$kin" --quiet --name --source "$one" "${args[@]}")
    printf '%9d target files: peak %7d KiB, %6.1f bytes a file above the %d KiB of a tiny run\n' \
        "$n" "$peak" "$(awk "BEGIN {print ($peak - $base) * 1024 / $n}")" "$base"
done

echo
echo "== Longest gap between two message pumps, Content over a 2 GiB file and its copy"
big="$work/big"
if [ ! -f "$big/.done" ]; then
    rm -rf "$big"; mkdir -p "$big/s" "$big/t"
    head -c $((2 << 30)) /dev/urandom >"$big/s/big.bin"
    cp "$big/s/big.bin" "$big/t/big.bin"
    touch "$big/.done"
fi
"$gap" "$big/s" "$big/t"
