"""scripts/demo.sh as a new user first runs it, in a terminal of 80 columns: it installs what
the build needs and nothing of the tests', and nothing it prints is wider than the terminal.
The package manager and cmake are stand-ins that note what they are asked (and hand over
the binaries already built); the simulators and PELTRA are the real ones."""

import os
import re
import shutil
import unittest

from common import BUILD, CORVANE_SIM, PELTRA, E2ETest
from tmux_pane import Pane

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
BUILD_PACKAGES = {"cmake", "g++", "make", "pkg-config", "libncurses-dev", "libtelnet-dev",
                  "nlohmann-json3-dev"}
WIDE = "x" * 100

STUBS = {
    # Every package is missing, and installing one only notes it.
    "dpkg": "exit 1",
    "apt-get": 'echo "$@" >>"$NOTES/apt-get"',
    "sudo": 'exec "$@"',
    "cmake": f"""echo "$@" >>"$NOTES/cmake"
case $1 in
    -S) mkdir -p build && touch build/CMakeCache.txt && echo "-- configuring {WIDE}" ;;
    --build)
        mkdir -p build/src build/sim
        ln -sf '{PELTRA}' build/src/peltra
        ln -sf '{CORVANE_SIM}' build/sim/corvane-sim
        echo "[ 50%] Building CXX object {WIDE}" ;;
esac""",
}


def shown_lines(output):
    """The lines as a terminal shows them: a carriage return starts the line afresh and
    escape sequences take no room."""
    text = output.decode(errors="replace").replace("\r\n", "\n")
    text = re.sub(r"\x1b(\[[0-9;?]*[A-Za-z]|[()][0-9A-Za-z])", "", text)
    return [line.split("\r")[-1] for line in text.split("\n")]


class DemoE2E(E2ETest):
    def test_first_run_installs_the_build_only_and_stays_within_80_columns(self):
        top = os.path.join(self.folder, "top")
        os.makedirs(os.path.join(top, "scripts"))
        for script in ("demo.sh", "install-build-deps.sh", "install-deps.sh",
                       "install-packages.sh"):
            shutil.copy(os.path.join(TOP, "scripts", script), os.path.join(top, "scripts"))
        shutil.copytree(os.path.join(TOP, "samples"), os.path.join(top, "samples"))
        stubs, notes = os.path.join(self.folder, "stubs"), os.path.join(self.folder, "notes")
        os.mkdir(stubs)
        os.mkdir(notes)
        for name, body in STUBS.items():
            path = os.path.join(stubs, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(path, 0o755)

        pane = Pane("demo", f"sh -c 'read start; exec bash {top}/scripts/demo.sh'",
                    cwd=self.folder, width=80,
                    env={"PATH": stubs + ":" + os.environ["PATH"], "NOTES": notes})
        self.addCleanup(pane.close)
        output = os.path.join(self.folder, "output")
        pane.log_output(output)
        pane.keys("Enter")
        pane.wait_row(5, "OPTIONS", column=35, timeout=30)
        pane.keys("0")
        pane.wait_exit()

        with open(output, "rb") as f:
            before_peltra = f.read().split(b"\x1b[?1049h")[0]
        lines = shown_lines(before_peltra)
        self.assertIn("Building PELTRA and corvane-sim in build/ (a few minutes the first "
                      "time) ...", lines)
        for line in lines:
            self.assertLessEqual(len(line), 80, line)
        with open(os.path.join(notes, "apt-get")) as f:
            installs = [line.split() for line in f if line.startswith("install")]
        self.assertEqual([set(words) - {"install", "-y", "-qq", "--no-install-recommends"}
                          for words in installs], [BUILD_PACKAGES])
        with open(os.path.join(notes, "cmake")) as f:
            self.assertIn("-DPELTRA_TESTS=OFF", f.readline().split())


if __name__ == "__main__":
    unittest.main()
