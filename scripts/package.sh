#!/usr/bin/env bash
# Builds PELTRA in Release and makes its Debian package with CPack (build-package/). The
# package's path is the last line printed.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2

# Debian's hardening flags, as a package built by Debian's own tools gets them.
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DPELTRA_TESTS=OFF -DPELTRA_PACKAGE=ON >&2
cmake --build build-package -j"$(nproc)" >&2
(cd build-package && cpack -G DEB >&2)
ls -t "$PWD"/build-package/peltra_*.deb | head -n 1
