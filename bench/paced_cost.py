"""What one paced byte costs PELTRA, in figures the machine's load hardly moves (unlike row
2's rates): system calls (strace -f -c) and instructions (valgrind's callgrind) of an EEPROM
download to corvane-sim on its pseudo-terminal, in the full screen (a tmux pane) and as the
command. Each is the difference between the sample image (78,861 paced bytes) and its first
record alone, divided by the difference in paced bytes, so start-up and the menus drop out.
The drawings during a transfer come at most every 20 ms of the wall clock, so a slower run
(under a tool, or on a loaded machine) pays more of them per byte: the instructions are also
given besides the drawings, and for a row drawn.

usage: PELTRA_BUILD=build python3 bench/paced_cost.py [strace] [callgrind]
(bench/install-deps.sh installs both tools; about a quarter of an hour on an idle machine)"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness import PELTRA, NO_PORT, CorvaneSim, Pane
from transfers import eeprom_image

TOOLS = {
    "strace": lambda out: ["strace", "-f", "-c", "-o", out],
    "callgrind": lambda out: ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"],
}


def strace_counts(out):
    """System calls by name, and their total."""
    counts = {}
    with open(out) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
    return counts


def callgrind_functions(out):
    """From callgrind's own file: each function's instructions, its callees' included, and
    the calls made to it."""
    names, inclusive, calls = {}, {}, {}
    function = callee = None

    def name(text):
        match = re.match(r"\((\d+)\)(?: (.*))?", text)
        if match.group(2):
            names[match.group(1)] = match.group(2)
        return names[match.group(1)]

    with open(out) as f:
        for line in f:
            if line.startswith("fn="):
                function = name(line[3:].strip())
            elif line.startswith("cfn="):
                callee = name(line[4:].strip())
            elif line.startswith("calls="):
                calls[callee] = calls.get(callee, 0) + int(line.split()[0][6:])
            elif function and line[:1] in "0123456789+-*" and line.strip():
                # a cost line: the function's own, or (after calls=) its callee's
                inclusive[function] = inclusive.get(function, 0) + int(line.split()[-1])
    return inclusive, calls


def callgrind_total(out):
    """All instructions, those of the drawings (the renderer's, curses' included) and the rows
    drawn."""
    with open(out) as f:
        total = next(int(line.split()[1]) for line in f
                     if line.startswith(("summary:", "totals:")))
    inclusive, calls = callgrind_functions(out)
    drawing = inclusive.get("peltra::Renderer::draw_if_changed(unsigned long)", 0)
    rows = calls.get("peltra::Renderer::draw_row(int)", 0)
    return {"instructions": total, "besides drawing": total - drawing, "drawing": drawing,
            "rows": rows}


def figures(tool, out):
    return strace_counts(out) if tool == "strace" else callgrind_total(out)


def full_screen(tool, folder, name, out):
    sim = CorvaneSim(folder, "com1")
    command = " ".join(TOOLS[tool](out) + [PELTRA])
    pane = Pane(f"paced-cost-{tool}-{os.getpid()}", command, cwd=folder,
                env={"PELTRA_COM1": sim.link, "PELTRA_COM2": NO_PORT})
    try:
        pane.wait_text("Response", timeout=120)
        pane.keys("3")
        pane.wait_text("Enter File Name", timeout=120)
        pane.keys(name, "Enter")
        pane.wait_text("DownLoad Complete", timeout=1200)
        pane.keys("F10")
        pane.wait_text("Response :", timeout=120)
        pane.keys("0")
        pane.wait_for(lambda: os.path.exists(out) and os.path.getsize(out) > 0, timeout=120,
                      what="the tool's figures")
    finally:
        pane.close()
        sim.stop()


def command(tool, folder, name, out):
    sim = CorvaneSim(folder, "com1")
    try:
        subprocess.run(TOOLS[tool](out) + [PELTRA, "download-eeprom", name, "--port", sim.link],
                       cwd=folder, check=True, capture_output=True, timeout=1200)
    finally:
        sim.stop()


def per_byte(tool, run, folder):
    """The tool's figures for one paced byte: {name: count}."""
    results = []
    for records in (None, 1):
        name, paced = eeprom_image(folder, records)
        out = os.path.join(folder, f"{tool}-{records}.out")
        run(tool, folder, name, out)
        results.append((figures(tool, out), paced))
    (big, big_paced), (small, small_paced) = results
    costs = {key: (big[key] - small.get(key, 0)) / (big_paced - small_paced) for key in big}
    if big.get("rows"):  # a drawing's cost hangs on the rows it draws, not on the bytes
        costs["a row drawn"] = big["drawing"] / big["rows"]
    return costs


def report(tool, path, costs):
    if tool == "strace":
        shown = sorted(((v, k) for k, v in costs.items() if v >= 0.01), reverse=True)
        total = sum(costs.values())
        detail = ", ".join(f"{k} {v:.2f}" for v, k in shown)
        print(f"{path}: {total:.2f} system calls a paced byte ({detail})")
    else:
        drawn = costs.get("a row drawn")
        row = f", {drawn:,.0f} a row drawn" if drawn else ""
        print(f"{path}: {costs['instructions']:,.0f} instructions a paced byte, "
              f"{costs['besides drawing']:,.0f} besides the drawings{row}")


def main(tools):
    folder = tempfile.mkdtemp(prefix="peltra-paced-cost-")
    try:
        for tool in tools:
            for path, run in (("full screen", full_screen), ("command", command)):
                report(tool, path, per_byte(tool, run, folder))
                sys.stdout.flush()
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main([a for a in sys.argv[1:] if a in TOOLS] or list(TOOLS))
