#!/usr/bin/env bash
# Builds the window benchmark and prints its figures (ratios and maxima,
# never a verdict).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_window kin-search >/dev/null
KIN_BUILD_DIR=$build QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_window"
