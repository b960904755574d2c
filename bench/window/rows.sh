#!/usr/bin/env bash
# The result lists at millions of rows: resident bytes per pair (shared and
# distinct relation lists), Ctrl+A, and Copy Path and Export over every row,
# with the longest event gap and the peak memory. Figures only, never a
# verdict.
#   bench/window/rows.sh [BUILD FOLDER]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_rows >/dev/null
bench=$build/bench/window/bench_rows
export QT_QPA_PLATFORM=offscreen
for pairs in 1000000 10000000 100000000; do
    for lists in shared distinct; do
        "$bench" memory "$pairs" "$lists" 2>/dev/null
    done
done
# Ctrl+A on every row. Offscreen no screen reader listens; with one (kin
# under X with the accessibility bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
# the figure adds what the events cost.
"$bench" selectall 50000000 2>/dev/null
# The first dialog of a session costs once what no row count changes; it is
# paid before the clock starts.
for pairs in 5000000 50000000; do
    KIN_BENCH_WARM_DIALOG=1 "$bench" copy "$pairs" 2>/dev/null
    KIN_BENCH_WARM_DIALOG=1 "$bench" export "$pairs" 2>/dev/null
done
