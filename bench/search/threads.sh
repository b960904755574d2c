#!/usr/bin/env bash
# The default thread count against set ones, where the machine gives less
# than its cores: pinned to two CPUs (taskset -c 0,1), beside a load of more
# runnable threads than the cores, and on tiny trees. Medians of alternating
# runs with the fastest and slowest run, seconds. Figures only.
#   bench/search/threads.sh [BUILD_DIR] [ROUNDS]
# KIN_BASELINE=/path/to/an/earlier/kin-search adds its default beside ours.
# KIN_LOAD (default: the cores + 2) is the number of busy loops of the load.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-9}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kin-search >/dev/null
build=$(cd "$build" && pwd)
kin="$build/cli/kin-search"
alternate="$here/alternate.py"
baseline=${KIN_BASELINE:-}
cores=$(nproc --all)
load=${KIN_LOAD:-$((cores + 2))}
corpus=${KIN_CORPUS_MAKER:-$top/bench/make_corpus.py}
work=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
mkdir -p "$work"
. "$top/bench/corpus.sh"

busy=()
stop_load() {
    local pid
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy=()
}
trap stop_load EXIT
start_load() {
    local i
    for ((i = 0; i < load; i++)); do
        bash -c 'while :; do :; done' &
        busy+=($!)
    done
    sleep 3
}

# row LABEL PREFIX OPTIONS SETS THREADS...: the default, then each count.
row() {
    local label=$1 prefix=$2 opts=$3 sets=$4
    shift 4
    local cases=("default=$prefix $kin --quiet $opts $sets")
    [ -n "$baseline" ] && cases+=("before=$prefix $baseline --quiet $opts $sets")
    local n
    for n in "$@"; do cases+=("t$n=$prefix $kin --quiet $opts --threads $n $sets"); done
    echo "-- $label"
    KIN_SPREAD=1 python3 "$alternate" "$rounds" "${cases[@]}" | sed 's/^/   /'
}

# The trees of run.sh, and two tiny ones.
trees=(mixed:20000:--content samesize:20000:--content bigfiles:40:--content
       "manysmall:200000:--size --modified" mixed:40:--content mixed:200:--content)
each_tree() { # PREFIX THREADS...
    local spec shape files opts d
    for spec in "${trees[@]}"; do
        IFS=: read -r shape files opts <<<"$spec"
        d=$(corpus_of "$shape" "$files")
        row "$shape $files, $opts" "$1" "$opts" "--source $d/source --target $d/target" "${@:2}"
    done
}

echo "== Pinned to CPUs 0 and 1 ($cores cores), load $(cut -d' ' -f1-4 /proc/loadavg)"
each_tree "taskset -c 0,1" 1 2
echo
echo "== All $cores cores, load $(cut -d' ' -f1-4 /proc/loadavg)"
each_tree "" 1 8
echo
start_load
echo "== All $cores cores beside $load busy loops, load $(cut -d' ' -f1-4 /proc/loadavg)"
each_tree "" 1 2
stop_load
