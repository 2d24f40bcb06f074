#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and the machine
# lacks: the build's own (scripts/install-build-deps.sh), then the tests'. Does nothing when
# everything is there.
set -euo pipefail

"$(dirname "$0")/install-build-deps.sh"

# clang brings libFuzzer (libclang-rt-14-dev) for the fuzz targets; groff checks the manual
# pages; strace shows the end-to-end tests the modem-line calls a pseudo-terminal cannot show;
# python3 runs the end-to-end tests and the check of the layers' includes; srecord, binutils
# (objcopy) and python3-intelhex write the other tools' EEPROM images the tests download;
# dpkg-dev (its dpkg-shlibdeps and dpkg-buildflags), file and lintian make and check the
# Debian package; ser2net serves network ports in the tests; python3-jsonschema checks the
# commands' --json reports against the schema; GoogleTest runs the unit and scenario tests,
# and tmux the end-to-end tests.
"$(dirname "$0")/install-packages.sh" libgtest-dev libgmock-dev \
    python3 tmux srecord binutils python3-intelhex clang libclang-rt-14-dev groff-base strace \
    dpkg-dev file lintian ser2net python3-jsonschema
