#!/usr/bin/env bash
# Installs, from Debian's packages, what the benchmarks need beyond the build and the tests
# (scripts/install-deps.sh): Google Benchmark, and tio and picocom as the flood's
# references. Does nothing when everything is there.
set -euo pipefail
"$(dirname "$0")/../scripts/install-deps.sh"

packages=(libbenchmark-dev tio picocom)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
