#!/usr/bin/env bash
# Runs every test: the check of the layers' includes, the unit and scenario suite, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the end-to-end suite in tmux
# against corvane-sim (with the fault, abuse and install tests), the Debian package, and each
# fuzz target for a few seconds ($PELTRA_FUZZ_SECONDS, default 15).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Before anything is built: no folder of src/ includes one above it or beside it.
scripts/check_layers.py

jobs=$(nproc)
build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    # With the tests, also where scripts/demo.sh configured the folder without them.
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRA_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}

build build
ctest --test-dir build --output-on-failure -j"$jobs"

build build-sanitize -DPELTRA_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

e2e/run.sh build

# The Debian package: built in Release, lintian-clean, unpacked and run.
scripts/check_package.sh

scripts/fuzz.sh "${PELTRA_FUZZ_SECONDS:-15}"
