#!/usr/bin/env bash
# Builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer) and runs each for
# SECONDS (default 60): the text download, the button program reader, the help viewer, the
# key decoder, the device model, the EEPROM image reader and the telnet decoder of network
# ports. New inputs collect in build-fuzz/corpus/TARGET; a failing input is written to
# build-fuzz/ as crash-*, timeout-* or leak-* and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPELTRA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

# target:longest input
targets=(text_download:1024 program_reader:4096 help_file:8192 key_decoder:512
         corvane_device:2048 eeprom_image:4096 telnet_decoder:2048)
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    # Full paths: the help viewer's target works in a directory of its own.
    corpus=$PWD/build-fuzz/corpus/$target
    mkdir -p "$corpus"
    log=build-fuzz/$target.log
    if ! ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" \
        -max_len="${entry##*:}" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$PWD/build-fuzz/" "$corpus" "$PWD/fuzz/seeds/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz: $target failed; the input is in build-fuzz/"
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target ran $runs inputs in $seconds s, no fault"
done
