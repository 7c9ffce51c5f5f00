#!/bin/sh
# Runs the frame matrix (generated against fixed-function programs over lights x texture units
# x fog x object sets, and the first frame of 100 materials) once on one llvmpipe thread and
# once with llvmpipe's own thread count; each run writes its JSON next to the console output.
# BENCH_BINARY runs another build of the program (a copy taken while the tree changes).
# VANTLE_BENCH_ALLOC_TRACE=1 also prints, per cell and path, where the allocations of the counted
# frame come from (best with --benchmark_filter=CELL: the program takes extra arguments after OUT_DIR).
# Usage: scripts/bench-matrix.sh [OUT_DIR [BENCHMARK_ARGUMENTS...]]   (builds the release preset first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/out/bench}
if [ $# -gt 0 ]; then shift; fi
mkdir -p "$out"
cd "$root"
bench=${BENCH_BINARY:-}
if [ -z "$bench" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j 8 --target FrameMatrixBenchmarks
    bench=$root/build/release/bin/FrameMatrixBenchmarks
fi
# Mesa's on-disk shader cache would make every compile after the first run a cache hit: the
# first-frame figures are of real compiles.
export MESA_SHADER_CACHE_DISABLE=true
LP_NUM_THREADS=1 "$bench" --benchmark_out="$out/matrix-1-thread.json" --benchmark_out_format=json "$@"
env -u LP_NUM_THREADS "$bench" --benchmark_out="$out/matrix-threads.json" --benchmark_out_format=json "$@"
