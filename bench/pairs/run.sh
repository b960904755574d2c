#!/bin/sh
# Builds the pair benchmark in release mode and runs it; an argument sets the
# number of pairs (50 million by default). Exits non-zero when the peak RSS
# reaches 1 GiB.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KIN_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kin_bench_pairs >/dev/null
"$build/bench/pairs/kin_bench_pairs" "$@"
# The pair writer alone: each output form, sources meeting the same long run
# of targets again and again.
cmake --build "$build" --target kin_bench_writer >/dev/null
"$build/bench/pairs/kin_bench_writer"
