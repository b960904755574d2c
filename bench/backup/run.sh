#!/usr/bin/env bash
# Is everything of a home in its backup? kin-search --unmatched --content
# against the tools people use for it, on real files. Figures only: nothing
# here passes or fails.
#   bench/backup/run.sh [BUILD_DIR]      (default: build)
# The source is a seeded draw of files from /usr/share, /usr/lib and
# /usr/include (regular files only, 16 MiB at most each); the backup is a
# cp -a of it, damaged with the same seed: files deleted, corrupted in one
# byte with the modification time put back, truncated, renamed, moved to
# another folder, added and touched. Both are made once under the data folder
# and kept. It prints, in order:
#  - the damage, and the source files that have no identical copy in the
#    backup by SHA-256 of every file (python3, not kin); whether kin-search
#    --unmatched --content names exactly those (OK, or each difference), and
#    whether the xxh128sum pipeline does;
#  - tables of seconds, medians of alternating runs (bench/search/alternate.py):
#    kin-search (its default threads, --threads 1 and 2), an earlier build,
#    rsync -rn --checksum S/ B/, diff -rq S B, and the pipeline
#    find | xargs xxh128sum | sort | join at 1 and at 8 processes, each as a
#    ratio of kin-search's time and kin-search's as a ratio of each; and a
#    read floor, every byte of both trees read once with a thread a core:
#    the fastest of floor.cpp (built here), kin-bench-plainread and, in the
#    first table only, find | xargs -P cat > file, named with the others'
#    times. Warm cache, cold (the page cache dropped before every run, where
#    /proc/sys/vm/drop_caches can be written), then both pinned to two cores;
#  - the bytes each read (rchar and read_bytes of /proc/PID/io over its tree
#    of processes, in a cold run where possible) beside those of both trees;
#  - system calls of kin-search, rsync and diff (strace -f -c): stats,
#    openat, getdents64, reads;
#  - the peak resident memory of kin-search and rsync (of the largest of
#    their processes).
# Settings:
#   KIN_BENCH_DIR           the data, default ${TMPDIR:-/tmp}/kin-bench/backup
#   KIN_BACKUP_FILES        files in the source, default 100000
#   KIN_BACKUP_SEED         default 7
#   KIN_BACKUP_BYTES        ceiling on the source's bytes, default 3 GiB
#   KIN_BACKUP_DAMAGE       files of each kind of damage, default FILES/1000
#   KIN_BACKUP_ROUNDS       rounds of a warm table, default 5
#   KIN_BACKUP_COLD_ROUNDS  rounds of a cold table, default 3
#   KIN_BACKUP_CORES        the cores of the pinned tables, default 0,1
#   KIN_BENCH_COLD=0        leaves the cold tables out
#   KIN_BASELINE=/path/to/an/earlier/kin-search adds its figures beside ours
# Needs python3, a C++ compiler, GNU time, and root or sudo to install rsync,
# xxhash (for xxh128sum) and strace when missing; cold figures need root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench/backup}
files=${KIN_BACKUP_FILES:-100000}
seed=${KIN_BACKUP_SEED:-7}
bytes=${KIN_BACKUP_BYTES:-$((3 << 30))}
damage=${KIN_BACKUP_DAMAGE:-$(((files + 999) / 1000))}
rounds=${KIN_BACKUP_ROUNDS:-5}
pin=${KIN_BACKUP_CORES:-0,1}
baseline=${KIN_BASELINE:-}
cores=$(nproc)
alternate="$top/bench/search/alternate.py"
commands="$here/commands.sh"

die() { echo "run.sh: $*" >&2; exit 1; }
[ -x /usr/bin/time ] || die "GNU time (/usr/bin/time) is needed for the memory figures"
[ -z "$baseline" ] || [ -x "$baseline" ] || die "KIN_BASELINE=$baseline is not a program"
mkdir -p "$work"
out=$(mktemp -d "$work/out.XXXXXX")
trap 'rm -rf "$out"' EXIT

if ! { cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON &&
    cmake --build "$build" --target kin-search kin-bench-plainread; } >"$out/build.log" 2>&1; then
    cat "$out/build.log" >&2
    die "the build failed"
fi
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
plain="$build/bench/engine/kin-bench-plainread"
reader="$out/floor"
${CXX:-c++} -O2 -std=c++20 -pthread "$here/floor.cpp" -o "$reader" || die "cannot build $here/floor.cpp"

need() { # command package...
    local missing=() pair
    for pair in "$@"; do command -v "${pair%%:*}" >"$out/which" || missing+=("${pair##*:}"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >"$out/apt.log"
}
need rsync:rsync xxh128sum:xxhash strace:strace

# The trees: made once, keyed by what they are made of.
key="$files-$seed"
[ "$bytes" = $((3 << 30)) ] || key="$key-$bytes"
source="$work/source-$key"
backup="$work/backup-$key-$damage"
if [ ! -f "$source.done" ]; then
    rm -rf "$source" "$backup" "$backup.done"
    echo "copying $files files into $source ..." >&2
    python3 "$here/trees.py" source "$source" "$files" "$seed" "$bytes" >"$source.made"
    touch "$source.done"
fi
if [ ! -f "$backup.done" ]; then
    rm -rf "$backup"
    cp -a "$source" "$backup"
    python3 "$here/trees.py" damage "$backup" "$damage" "$seed" "$backup.json" >"$backup.made"
    touch "$backup.done"
fi
tree_bytes=$(find "$source" "$backup" -type f -printf '%s\n' | awk '{n += $1} END {printf "%.0f", n}')

echo "== $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $("$kin" --version | head -1)"
cat "$source.made" "$backup.made"
echo "both trees: $(find "$source" "$backup" -type f | wc -l) files, $tree_bytes bytes"

echo
echo "== Correctness"
python3 "$here/expected.py" expect "$source" "$backup" "$backup.json" "$out/expected"
check() { # label kin-search
    local status=0
    "$2" --unmatched --content -q -0 --source "$source" --target "$backup" >"$out/answer" || status=$?
    local want=0
    [ -s "$out/expected" ] && want=1
    printf '%-24s exit %d (%s), ' "$1" "$status" "$([ "$status" = "$want" ] && echo as it should || echo "NOT $want")"
    python3 "$here/expected.py" check "$out/expected" "$out/answer" "$backup" || true
}
check kin-search "$kin"
[ -n "$baseline" ] && check before "$baseline"
for p in 1 8; do
    "$commands" unmatched "$p" "$out/answer" "$source" "$backup"
    printf '%-24s ' "xxh128sum pipeline, $p"
    python3 "$here/expected.py" check "$out/expected" "$out/answer" "$backup" --lines || true
done

q() { printf '%q' "$1"; }
S=$(q "$source")
B=$(q "$backup")
sets="--unmatched --content -q --source $S --target $B"
into="$(q "$commands") into $(q "$out")"
# NAME|LABEL|COMMAND of every row of a timing table, kin-search first.
rows=("kin|kin-search|$into/kin $(q "$kin") $sets"
      "kin1|kin-search --threads 1|$into/kin1 $(q "$kin") --threads 1 $sets"
      "kin2|kin-search --threads 2|$into/kin2 $(q "$kin") --threads 2 $sets")
[ -n "$baseline" ] && rows+=("before|before (KIN_BASELINE)|$into/before $(q "$baseline") $sets")
rows+=("rsync|rsync -rn --checksum|$into/rsync rsync -rn --checksum $S/ $B/"
       "diff|diff -rq|$into/diff diff -rq $S $B"
       "xxh1|xxh128sum pipeline, 1|$(q "$commands") unmatched 1 $(q "$out/xxh1") $S $B"
       "xxh8|xxh128sum pipeline, 8|$(q "$commands") unmatched 8 $(q "$out/xxh8") $S $B")
# The read floor: the fastest of these readers of every byte, named in each
# table. The cat pipeline writes all it reads, so only the first table has it.
floors=("reader|floor.cpp -j $cores|$into/reader $(q "$reader") -j $cores $S $B"
        "plain|kin-bench-plainread -j $cores|$into/plain $(q "$plain") -j $cores $S $B"
        "cat|find, xargs -P$cores cat > file|$(q "$commands") cat $cores $(q "$out/cat") $S $B")
with_cat=1

ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
table() { # title rounds prefix
    local title=$1 n=$2 prefix=$3 cases=() row name label command t
    local candidates=("${floors[@]}")
    [ "$with_cat" = 1 ] || candidates=("${floors[@]:0:2}")
    with_cat=0
    for row in "${rows[@]}" "${candidates[@]}"; do
        IFS='|' read -r name _ command <<<"$row"
        cases+=("$name=$prefix$command")
    done
    python3 "$alternate" "$n" "${cases[@]}" >"$out/times"
    rm -f "$out/cat"
    echo
    echo "== $title: medians of $n alternating rounds, seconds"
    local k; k=$(awk '$1 == "kin" {print $2}' "$out/times")
    printf '%-28s %8s %9s %9s\n' "" seconds tool/kin kin/tool
    for row in "${rows[@]}"; do
        IFS='|' read -r name label _ <<<"$row"
        t=$(awk -v n="$name" '$1 == n {print $2}' "$out/times")
        printf '%-28s %8s %9s %9s\n' "$label" "$t" "$(ratio "$t" "$k")" "$(ratio "$k" "$t")"
    done
    local best="" f="" others="" t
    for row in "${candidates[@]}"; do
        IFS='|' read -r name label _ <<<"$row"
        t=$(awk -v n="$name" '$1 == n {print $2}' "$out/times")
        if [ -z "$f" ] || awk "BEGIN {exit !($t < $f)}"; then
            [ -n "$best" ] && others="$others; $best: $f s"
            best=$label f=$t
        else
            others="$others; $label: $t s"
        fi
    done
    printf '%-28s %8s %9s %9s  (%s%s)\n' "read floor" "$f" "$(ratio "$f" "$k")" "$(ratio "$k" "$f")" "$best" "$others"
}
cold() { [ "${KIN_BENCH_COLD:-1}" = 1 ] && [ -w /proc/sys/vm/drop_caches ]; }

table "Warm cache, $cores cores" "$rounds" ""
cold && KIN_COLD=1 table "Cold cache, $cores cores" "${KIN_BACKUP_COLD_ROUNDS:-3}" ""
table "Warm cache, pinned to cores $pin" "$rounds" "taskset -c $pin "
cold && KIN_COLD=1 table "Cold cache, pinned to cores $pin" "${KIN_BACKUP_COLD_ROUNDS:-3}" "taskset -c $pin "
cold || echo "(no cold figures: left out, or /proc/sys/vm/drop_caches cannot be written here)"

echo
echo "== Bytes read ($(cold && echo "a cold run" || echo "a warm run: read_bytes shows only what was not cached")), beside the $tree_bytes bytes of both trees"
printf '%-28s %14s %8s %14s\n' "" rchar "x trees" read_bytes
io=() argv=()
cold && io=(--cold)
for row in "${rows[@]}" "${floors[0]}"; do
    IFS='|' read -r name label command <<<"$row"
    eval "argv=($command)"
    read -r rchar disk < <(python3 "$here/readbytes.py" "${io[@]}" "$out/io" "${argv[@]}")
    printf '%-28s %14s %8s %14s\n' "$label" "$rchar" "$(ratio "$rchar" "$tree_bytes")" "$disk"
done

echo
echo "== System calls (strace -f -c; calls, warm cache)"
calls=(statx newfstatat fstat openat getdents64 read pread64 preadv2)
printf '%-28s' ""; printf ' %10s' "${calls[@]}" total; echo
count() { # label command...
    local label=$1; shift
    strace -f -c -o "$out/strace" "$@" >"$out/answer" 2>&1 || true
    printf '%-28s' "$label"
    local c
    for c in "${calls[@]}"; do
        printf ' %10s' "$(awk -v c="$c" '$NF == c {print $4}' "$out/strace" | head -1)"
    done
    printf ' %10s\n' "$(awk '$NF == "total" {print $4}' "$out/strace")"
}
count kin-search "$kin" --unmatched --content -q --source "$source" --target "$backup"
[ -n "$baseline" ] && count before "$baseline" --unmatched --content -q --source "$source" --target "$backup"
count "rsync -rn --checksum" rsync -rn --checksum "$source/" "$backup/"
count "diff -rq" diff -rq "$source" "$backup"

echo
echo "== Peak resident memory (KiB, the largest of 3 warm runs)"
cases=("kin=$into/kin $(q "$kin") $sets" "rsync=$into/rsync rsync -rn --checksum $S/ $B/")
[ -n "$baseline" ] && cases+=("before=$into/before $(q "$baseline") $sets")
KIN_PEAK=1 python3 "$alternate" 3 "${cases[@]}" | awk '{printf "%-28s %10s KiB (%s s)\n", $1, $3, $2}'
echo
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
