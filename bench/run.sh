#!/usr/bin/env bash
# The benchmarks: builds PELTRA, corvane-sim and the helpers in Release (build-release/),
# runs every row side by side with its reference and prints one table. Takes about
# twenty-five minutes, fifteen of them the changed row. Usage: bench/run.sh [ROW...]
# (rows: idle paced line flood startup changed ports)
# PELTRA_BENCH_RUNS sets the runs a median is taken of (default 3).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bench/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPELTRA_TESTS=OFF -DPELTRA_BENCH=ON >/dev/null
cmake --build build-release -j2 >/dev/null
PELTRA_BUILD="$top/build-release" python3 bench/bench.py "$@"
