#!/usr/bin/env bash
# Builds PELTRA and the Corvane simulator, starts two simulated devices on pseudo-terminals
# (COM1 and COM2), and runs PELTRA against them in this terminal from a demo folder that
# holds sample files. The simulators stop when PELTRA ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target peltra corvane-sim >/dev/null

demo="$top/demo"
mkdir -p "$demo"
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
