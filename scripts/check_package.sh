#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh), has lintian check it (an error fails), unpacks
# it into a scratch folder and runs the unpacked programs, so a package that cannot be
# built, installed or started fails the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

package=$(scripts/package.sh | tail -n 1)
echo "package: $package"
lintian --fail-on error --no-tag-display-limit "$package"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
for file in usr/bin/peltra usr/bin/corvane-sim usr/share/man/man1/peltra.1.gz \
    usr/share/man/man1/corvane-sim.1.gz usr/share/peltra/cv_help.txt \
    usr/share/peltra/peltra-events.schema.json \
    usr/share/bash-completion/completions/peltra usr/share/doc/peltra/copyright \
    usr/share/doc/peltra/changelog.Debian.gz usr/share/doc/peltra/examples/DEMO.CVX \
    usr/share/doc/peltra/examples/DEMO.CVE; do
    [ -f "$unpacked/$file" ] || { echo "the package lacks $file" >&2; exit 1; }
done
dpkg-deb -f "$package" Depends | grep -q 'libncursesw6' ||
    { echo "Depends does not name ncursesw: $(dpkg-deb -f "$package" Depends)" >&2; exit 1; }
[ "$(dpkg-deb -f "$package" Suggests)" = "bash-completion" ] ||
    { echo "Suggests is not bash-completion: $(dpkg-deb -f "$package" Suggests)" >&2; exit 1; }
[ "$("$unpacked/usr/bin/peltra" --version)" = "peltra 1.02" ]
"$unpacked/usr/bin/corvane-sim" --version
echo "the package builds, passes lintian, unpacks and runs"
