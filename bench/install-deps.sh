#!/usr/bin/env bash
# Installs, from Debian's packages, what the benchmarks need beyond the build and the tests
# (scripts/install-deps.sh): tio and picocom as the flood's references, strace and valgrind
# for bench/paced_cost.py. Does nothing when everything is there.
set -euo pipefail
scripts="$(dirname "$0")/../scripts"
"$scripts/install-deps.sh"
"$scripts/install-packages.sh" tio picocom strace valgrind
