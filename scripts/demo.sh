#!/usr/bin/env bash
# Builds PELTRA and the Corvane simulator, starts two simulated devices on pseudo-terminals
# (COM1 and COM2), and runs PELTRA against them in this terminal from a demo folder that
# holds sample files. The simulators stop when PELTRA ends. Nothing it prints is wider than
# 80 columns: the build's and the installer's output go to demo/build.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

demo="$top/demo"
mkdir -p "$demo"

# The build's own progress, on one line rewritten in place on a terminal (the whole output
# goes to demo/build.log); a failed build shows its end.
show_progress() {
    if [ -t 1 ]; then
        local width=$(($(tput cols 2>/dev/null || echo 80) - 1)) line
        while IFS= read -r line; do printf '\r\033[K%s' "${line:0:width}"; done
        printf '\r\033[K'
    else
        cat
    fi
}
build_step() {  # build_step COMMAND...: its output to the log and the progress line
    "$@" 2>&1 | tee -a "$demo/build.log" | show_progress
}
# The first run installs what the build needs (not the tests' tools: scripts/test.sh brings
# those) and configures build/ without the tests. A second run finds the build folder
# configured and up to date: it starts at once.
echo "Building PELTRA and corvane-sim in build/ (a few minutes the first time) ..."
: >"$demo/build.log"
configure() {
    scripts/install-build-deps.sh &&
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRA_TESTS=OFF
}
if ! { [ -f build/CMakeCache.txt ] || build_step configure; } ||
    ! build_step cmake --build build -j"$(nproc)" --target peltra corvane-sim; then
    tail -n 30 "$demo/build.log" | fold -w 80
    echo "The build failed; its whole output is in demo/build.log" >&2
    exit 1
fi
cp -n samples/* "$demo"/ 2>/dev/null || true

pids=()
stop_sims() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap stop_sims EXIT

for port in 1 2; do
    build/sim/corvane-sim --link "$demo/com$port" --state "$demo/corvane$port.state" \
        >"$demo/corvane$port.log" 2>&1 &
    pids+=($!)
done
for port in 1 2; do
    for _ in $(seq 100); do [ -e "$demo/com$port" ] && break; sleep 0.05; done
done

cd "$demo"
PELTRA_COM1="$demo/com1" PELTRA_COM2="$demo/com2" "$top/build/src/peltra"
