#!/usr/bin/env bash
# Installs, from Debian's packages, what building PELTRA and corvane-sim needs (without the
# tests: cmake -DPELTRA_TESTS=OFF) and the machine lacks. Does nothing when everything is
# there. scripts/install-deps.sh adds what the tests need.
set -euo pipefail

# pkg-config finds ncursesw (the screen) and libtelnet (rfc2217:// ports); nlohmann-json3-dev
# writes the commands' --json reports.
"$(dirname "$0")/install-packages.sh" cmake g++ make pkg-config libncurses-dev libtelnet-dev \
    nlohmann-json3-dev
