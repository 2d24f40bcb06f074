#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and the machine
# lacks. Does nothing when everything is there.
set -euo pipefail

# clang brings libFuzzer (libclang-rt-14-dev) for the fuzz targets; groff checks the manual
# pages; strace shows the end-to-end tests the modem-line calls a pseudo-terminal cannot show;
# python3 runs the end-to-end tests and the check of the layers' includes; srecord, binutils
# (objcopy) and python3-intelhex write the other tools' EEPROM images the tests download;
# dpkg-dev (its dpkg-shlibdeps and dpkg-buildflags), file and lintian make and check the
# Debian package; libtelnet-dev speaks telnet to network ports, and ser2net serves them in the
# tests; nlohmann-json3-dev writes the commands' --json reports, and python3-jsonschema checks
# them against the schema in the tests.
"$(dirname "$0")/install-packages.sh" cmake g++ make libncurses-dev libgtest-dev libgmock-dev \
    python3 tmux srecord binutils python3-intelhex clang libclang-rt-14-dev groff-base strace \
    dpkg-dev file lintian libtelnet-dev ser2net nlohmann-json3-dev python3-jsonschema
