#!/bin/sh
# Expands a folder level of 100,000 entries in the source tree (offscreen)
# and prints the time. Goal: well under one second.
# Usage: bench/tree/run.sh [build-dir]
set -e
build=${1:-$(dirname "$0")/../../build}
export QT_QPA_PLATFORM=offscreen
"$build/bench/tree/bench_tree" 100000 10000
"$build/bench/tree/bench_tree" 100000 0
"$build/bench/tree/bench_tree" 100000 100000
