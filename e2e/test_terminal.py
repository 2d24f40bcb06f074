"""Terminal mode in a real terminal against corvane-sim on a pseudo-terminal."""

import unittest

from common import PELTRA, CorvaneSim, E2ETest
from tmux_pane import Pane


class TerminalE2E(E2ETest):
    def test_typing_shows_the_device_echo_in_the_framed_window(self):
        sim = CorvaneSim(self.folder)
        self.addCleanup(sim.stop)
        pane = Pane(self.id().split(".")[-1], PELTRA,
                    env={"PELTRA_COM1": sim.link, "PELTRA_COM2": "/nonexistent/com2"},
                    cwd=self.folder)
        self.addCleanup(pane.close)
        pane.wait_text("Response : (1,2,3,4,5 or 0)")
        pane.keys("1")
        pane.wait_row(24, "<F1> - HELP")
        pane.keys("hello")
        # Nothing is echoed locally: what the window shows is the device's echo.
        pane.wait_row(2, "hello", column=1)
        self.assertEqual(pane.row(1)[0], "\u250c")
        self.assertEqual(pane.colour_at(2, 1), (7, 0))
        pane.keys("F10")
        pane.wait_text("Response")
        pane.keys("0")
        pane.wait_exit()


if __name__ == "__main__":
    unittest.main()
