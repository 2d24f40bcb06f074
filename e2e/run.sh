#!/usr/bin/env bash
# The end-to-end suite: the built peltra in tmux against pseudo-terminals and corvane-sim.
# Usage: e2e/run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PELTRA_BUILD=$(cd "${1:-build}" && pwd)
cd "$here"
python3 -m unittest discover -s "$here" -p 'test_*.py' -v
