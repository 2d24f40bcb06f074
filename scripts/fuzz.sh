#!/usr/bin/env bash
# Builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer) and runs the text
# download fuzzer for SECONDS (default 60). New inputs collect in build-fuzz/corpus; a
# failing input is written to build-fuzz/ as crash-* and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPELTRA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target text_download_fuzz

corpus=build-fuzz/corpus/text_download
mkdir -p "$corpus"
ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz/text_download_fuzz -max_total_time="$seconds" \
    -max_len=1024 -timeout=20 -artifact_prefix=build-fuzz/ "$corpus" fuzz/seeds/text_download
