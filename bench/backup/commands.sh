#!/usr/bin/env bash
# The commands of the backup benchmark that are more than one program, so
# that bench/search/alternate.py can time each as one command.
#   commands.sh into OUT COMMAND [ARG]...
#       COMMAND with its output (standard output and error) into OUT.
#   commands.sh unmatched PROCS OUT SOURCE BACKUP
#       the xxh128sum pipeline: the source files whose digest is that of no
#       backup file, one a line into OUT. With PROCS above 1, xargs runs that
#       many xxh128sum at once on 256 files each, line-buffered (stdbuf -oL)
#       so that their lines do not interleave.
#   commands.sh cat PROCS OUT TREE...
#       every byte of every file of the trees read once by PROCS cats at once,
#       into the file OUT.
# What the programs write on standard error goes to a file beside OUT
# (xxh128sum draws its progress there).
set -euo pipefail
export LC_ALL=C

sums() { # procs tree out
    if [ "$1" = 1 ]; then
        find "$2" -type f -print0 | xargs -0 xxh128sum >"$3"
    else
        find "$2" -type f -print0 | xargs -0 -P"$1" -n 256 stdbuf -oL xxh128sum >"$3"
    fi
}

case ${1:-} in
into)
    out=$2
    shift 2
    exec "$@" >"$out" 2>&1
    ;;
unmatched)
    procs=$2 out=$3 source=$4 backup=$5
    tmp=$(mktemp -d "$out.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    exec 2>"$out.errors"
    sums "$procs" "$backup" "$tmp/backup"
    cut -d' ' -f1 "$tmp/backup" | sort -u >"$tmp/digests"
    sums "$procs" "$source" "$tmp/source"
    # A line is "DIGEST  PATH": with one space as the separator the path is
    # the third field onwards, kept whole.
    sort "$tmp/source" | join -t' ' -v1 - "$tmp/digests" | cut -d' ' -f3- >"$out"
    ;;
cat)
    procs=$2 out=$3
    shift 3
    exec 2>"$out.errors"
    find "$@" -type f -print0 | xargs -0 -P"$procs" -n 256 cat >"$out"
    ;;
*)
    sed -n '2,/^set /p' "$0" | sed '$d' >&2
    exit 2
    ;;
esac
