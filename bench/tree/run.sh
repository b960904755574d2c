#!/bin/sh
# Expands a folder level of 100,000 entries (offscreen) and prints the time
# to the first paint, then the settling of the expand markers. Goal: the
# first paint well under one second for every shape, the window never held
# for long while the markers settle.
# Usage: bench/tree/run.sh [build-dir]
set -e
build=${1:-$(dirname "$0")/../../build}
export QT_QPA_PLATFORM=offscreen
"$build/bench/tree/bench_tree" 100000 10000 2>/dev/null
"$build/bench/tree/bench_tree" 100000 0 2>/dev/null
"$build/bench/tree/bench_tree" 100000 100000 2>/dev/null
"$build/bench/tree/bench_tree" 100000 100000 target 2>/dev/null
