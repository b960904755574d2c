#!/usr/bin/env bash
# System calls kin-search makes on the benchmark trees, counted by strace -f
# -c (opens of files and folders, stats, listings, closes, descriptor copies,
# reads), beside an earlier build's when KIN_BASELINE names its kin-search.
# Counts only: nothing here passes or fails, and strace's own slowness makes
# its times meaningless, so none are printed.
#   bench/search/syscalls.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
cmake --build "$build" --target kin-search >/dev/null
kin="$(cd "$build" && pwd)/cli/kin-search"
baseline=${KIN_BASELINE:-}
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
command -v strace >/dev/null || { echo "syscalls.sh: strace is needed" >&2; exit 1; }
[ -f "$corpus" ] || { echo "syscalls.sh: no corpus maker at $corpus" >&2; exit 1; }
mkdir -p "$work"
. "$top/bench/corpus.sh"

calls=openat,statx,newfstatat,getdents64,close,fstat,read,fcntl
count() { # label kin-search args...
    local label=$1 out; shift
    out=$(mktemp)
    strace -f -c -e trace=$calls -o "$out" "$@" >/dev/null 2>&1 || true
    printf '  %-7s' "$label"
    awk '$NF ~ /^[a-z0-9]+$/ && $NF != "syscall" && $NF != "total" {printf " %s=%s", $NF, $4}' "$out"
    echo
    rm -f "$out"
}
for spec in "mixed 20000 --content" "mixed 20000 --size" "mixed 20000 --name --size" \
            "samesize 20000 --content" "samesize 20000 --size" "manysmall 200000 --size --modified"; do
    read -r shape files options <<<"$spec"
    d=$(corpus_of "$shape" "$files")
    echo "== $shape $files: kin-search $options"
    # shellcheck disable=SC2086
    [ -n "$baseline" ] && count before "$baseline" --quiet $options --source "$d/source" --target "$d/target"
    # shellcheck disable=SC2086
    count kin "$kin" --quiet $options --source "$d/source" --target "$d/target"
done
