#!/usr/bin/env bash
# Builds the relationship benchmark in release mode and prints its figures.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-bench}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_relationship >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/relationship/bench_relationship"
