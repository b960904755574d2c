#!/usr/bin/env bash
# Load benchmark: kin-search over a million files (mostly empty), against a
# plain find over the same trees. Prints figures, never passes or fails.
#   bench/load/run.sh [KIN_SEARCH] [FILES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
kin=${1:-$top/build/cli/kin-search}
files=${2:-1000000}
[ -x "$kin" ] || { echo "run.sh: no kin-search at $kin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "run.sh: needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kin-load-XXXXXX")
trap 'python3 "$top/tests/hostile/make_hostile_tree.py" "$work/t" --cleanup; rm -rf "$work"' EXIT
echo "making $files files under $work ..." >&2
python3 "$top/tests/hostile/make_hostile_tree.py" "$work/t" --load "$files"
src=$work/t/src
tgt=$work/t/tgt

# Warm the cache once so every timed run sees the same state.
find "$src" "$tgt" -printf '%s %T@ %p\n' >/dev/null

measure() { # label, command...: wall seconds and peak resident KiB
    local label=$1; shift
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
    read -r wall rss <"$work/time"
    printf '%s %s %s\n' "$label" "$wall" "$rss"
}

read -r _ find_wall find_rss < <(measure find find "$src" "$tgt" -printf '%s %T@ %p\n')
printf 'files: %d   find: %.2f s, %d KiB peak\n' "$files" "$find_wall" "$find_rss"
for opts in "--name" "--size --content"; do
    # shellcheck disable=SC2086
    read -r _ wall rss < <(measure kin "$kin" $opts --source "$src" --target "$tgt" --quiet)
    pairs=$(wc -l <"$work/out")
    python3 - "$opts" "$wall" "$rss" "$find_wall" "$find_rss" "$files" "$pairs" <<'PY'
import sys
opts, wall, rss, fwall, frss, files, pairs = sys.argv[1:]
wall, rss, fwall, frss, files, pairs = float(wall), int(rss), float(fwall), int(frss), int(files), int(pairs)
print("kin-search %-16s %7.2f s = %6.1f x find   peak %7d KiB = %6.1f bytes a file"
      " (find %d KiB)   pairs %d" % (opts, wall, wall / max(fwall, 0.01), rss,
                                     (rss - frss) * 1024 / files, frss, pairs))
PY
done
