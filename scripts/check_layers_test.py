#!/usr/bin/env python3
"""The layer check run on small source trees: what it lets through and what it names."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent / "check_layers.py"


def run_check(files):
    """Writes files ({path under src/: text}) into a fresh tree and runs the check on it."""
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for name, text in files.items():
            path = src / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True,
                              text=True)
        return done.returncode, done.stdout.splitlines()


HEADERS = {
    "platform/screen/screen.h": "",
    "frame/frame.h": "",
    "link/link_pacing.h": "",
    "files/file_prompts.h": "",
    "help/help_menu.h": "",
    "terminal/terminal_mode.h": "",
    "transfer/transfers.h": "",
    "shell/startup.h": "",
}


class LayerCheckTest(unittest.TestCase):
    def test_includes_downwards_and_within_a_folder_pass(self):
        rc, out = run_check(HEADERS | {
            "frame/frame.cpp": '#include "frame/frame.h"\n#include "platform/screen/screen.h"\n',
            "help/help_menu.cpp": '#include "help_menu.h"\n#include <cstdio>\n'
                                  '#include "link/link_pacing.h"\n',
            "transfer/transfers.cpp": '#include "terminal/terminal_mode.h"\n'
                                      '#include "files/file_prompts.h"\n'
                                      '#include "platform/screen/screen.h"\n',
            "main.cpp": '#include "shell/startup.h"\n#include "platform/screen/screen.h"\n',
        })
        self.assertEqual((rc, out), (0, []))

    def test_each_include_against_the_order_is_named_with_its_line(self):
        cases = [
            ("terminal/capture.cpp", '#include "transfer/transfers.h"\n',
             "src/terminal/capture.cpp:1: terminal may not include transfer/transfers.h"),
            ("platform/screen/screen.cpp", '\n#include "frame/frame.h"\n',
             "src/platform/screen/screen.cpp:2: platform/screen may not include frame/frame.h"),
            ("files/browser.cpp", '#include "help/help_menu.h"\n',  # beside, not below
             "src/files/browser.cpp:1: files may not include help/help_menu.h"),
            ("link/link_pacing.cpp", '#include "main.cpp"\n',
             "src/link/link_pacing.cpp:1: link may not include main.cpp"),
            ("frame/frame.cpp", '#include "extras/more.h"\n',
             "src/frame/frame.cpp:1: frame may not include extras/more.h: "
             "extras has no place in the order of layers"),
            ("frame/frame.cpp", '#include "../../sim/corvane/device.h"\n',
             "src/frame/frame.cpp:1: frame may not include ../../sim/corvane/device.h: "
             "it is not part of src/"),
            ("extras/more.cpp", '#include "platform/screen/screen.h"\n',
             "src/extras/more.cpp: extras has no place in the order of layers"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name, text=text):
                rc, out = run_check(HEADERS | {name: text})
                self.assertEqual((rc, out), (1, [fault]))

    def test_every_fault_of_a_file_is_named(self):
        rc, out = run_check(HEADERS | {
            "help/help_pager.cpp": '#include "help/help_menu.h"\n#include "shell/startup.h"\n'
                                   '#include "link/link_pacing.h"\n'
                                   '#include "terminal/terminal_mode.h"\n',
        })
        self.assertEqual(rc, 1)
        self.assertEqual(out, ["src/help/help_pager.cpp:2: help may not include shell/startup.h",
                               "src/help/help_pager.cpp:4: help may not include "
                               "terminal/terminal_mode.h"])


class PlatformRoomsTest(unittest.TestCase):
    ROOMS = {
        "platform/base/host.h": "#include <cstdint>\n",
        "platform/keys/keyboard.h": '#include "platform/base/host.h"\n',
        "platform/screen/screen.h": "",
        "platform/serial/serial.h": '#include "platform/base/host.h"\n',
        "platform/hosts/machine_host.h": '#include "platform/serial/serial.h"\n',
    }

    def test_rooms_keep_their_order_as_the_layers_do(self):
        cases = [
            ("platform/serial/serial.cpp", '#include "platform/keys/keyboard.h"\n', []),
            ("platform/base/clock.cpp", '#include "platform/serial/serial.h"\n',
             ["src/platform/base/clock.cpp:1: platform/base may not include "
              "platform/serial/serial.h"]),
            ("platform/keys/keyboard.cpp", '#include "platform/screen/screen.h"\n',  # beside
             ["src/platform/keys/keyboard.cpp:1: platform/keys may not include "
              "platform/screen/screen.h"]),
            ("platform/loose.cpp", "",
             ["src/platform/loose.cpp: platform has no place in the order of layers"]),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name):
                rc, out = run_check(self.ROOMS | {name: text})
                self.assertEqual((rc, out), (1 if expected else 0, expected))

    def test_units_of_the_platform_that_include_each_other_are_named(self):
        rc, out = run_check(self.ROOMS | {
            "platform/keys/key_table.h": '#include "platform/keys/key_decoder.h"\n',
            "platform/keys/key_decoder.h": "",
            "platform/keys/key_decoder.cpp": '#include "key_table.h"\n',
            "platform/keys/keyboard.cpp": '#include "platform/keys/key_decoder.h"\n',
        })
        self.assertEqual((rc, out), (1, [
            "src/platform: platform/keys/key_decoder, platform/keys/key_table include each other"]))

    def test_a_system_header_brought_above_the_platform_is_named_where_it_is(self):
        rc, out = run_check(self.ROOMS | {
            "platform/serial/serial.h": '#include <poll.h>\n#include <memory>\n'
                                        '#include "platform/base/host.h"\n',
            "platform/serial/serial.cpp": '#include <termios.h>\n#include "serial.h"\n',
            "platform/hosts/machine_host.cpp": '#include "platform/serial/serial.h"\n',
            "frame/frame.cpp": '#include "platform/screen/screen.h"\n'
                               '#include "platform/hosts/machine_host.h"\n',
        })
        self.assertEqual((rc, out), (1, [
            "src/frame/frame.cpp:2: frame may not include platform/hosts/machine_host.h: "
            "it brings <poll.h> (platform/serial/serial.h:1)"]))

    def test_the_drawing_has_an_arrow_for_each_room_used_and_how_often(self):
        with tempfile.TemporaryDirectory() as top:
            src = pathlib.Path(top) / "src"
            for name, text in (self.ROOMS | {
                    "platform/serial/serial.cpp": '#include "platform/keys/keyboard.h"\n'
                                                  '#include "platform/base/host.h"\n'
                                                  '#include "serial.h"\n'}).items():
                (src / name).parent.mkdir(parents=True, exist_ok=True)
                (src / name).write_text(text)
            done = subprocess.run([sys.executable, str(CHECK), "--draw", str(src)],
                                  capture_output=True, text=True)
        arrows = [line.strip() for line in done.stdout.splitlines() if "->" in line]
        self.assertEqual(arrows, [
            '"platform/hosts" -> "platform/serial" [label=1];',
            '"platform/keys" -> "platform/base" [label=1];',
            '"platform/serial" -> "platform/base" [label=2];',
            '"platform/serial" -> "platform/keys" [label=1];',
        ])


if __name__ == "__main__":
    unittest.main()
