#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and the machine
# lacks. Does nothing when everything is there.
set -euo pipefail

# clang brings libFuzzer (libclang-rt-14-dev) for the fuzz targets; groff checks the manual
# pages; strace shows the end-to-end tests the modem-line calls a pseudo-terminal cannot show.
packages=(cmake g++ make libncurses-dev libgtest-dev libgmock-dev tmux srecord python3-intelhex clang
          libclang-rt-14-dev groff-base strace)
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
