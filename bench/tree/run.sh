#!/bin/sh
# Expands a folder level of 100,000 entries (offscreen) and prints the time
# to the first paint, then the settling of the expand markers. Goal: the
# first paint well under one second for every shape, the window never held
# for long while the markers settle.
# Usage: bench/tree/run.sh [build-dir]
set -e
top=$(dirname "$0")/../..
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON >/dev/null
cmake --build "$build" --target bench_tree bench_expand >/dev/null
export QT_QPA_PLATFORM=offscreen
"$build/bench/tree/bench_tree" 100000 10000 2>/dev/null
"$build/bench/tree/bench_tree" 100000 0 2>/dev/null
"$build/bench/tree/bench_tree" 100000 100000 2>/dev/null
"$build/bench/tree/bench_tree" 100000 100000 target 2>/dev/null
# The keypad's "*" on a real folder: rows loaded, and the longest the event
# loop was held. Goal: never held much beyond one folder's listing.
"$build/bench/tree/bench_expand" /usr/share 10 2>/dev/null
