"""The waits of a transfer under a user who presses keys the program is not taking yet, and
under a device that never stops talking: no spinning, and always a way out."""

import unittest

from common import E2ETest, type_file_name
from process_facts import cpu_over

SLOW_LINE = ("--baud", "4800")
# One button of 300 lines: at 4800 baud its paced bytes take well over a minute.
LONG_BUTTON = b"BTN 0:\r\n" + b"".join(b"SHOW LINE %03d OF THE LONG ONE\r\n" % n
                                        for n in range(300)) + b"\r\n"
MEASURED_SECONDS = 4
# A paced block at 4800 baud wakes the program for every reply (about 2% of a core here);
# a wait that spins while the key waits took 30% to 100%.
BUSY_SHARE = 0.1


class TransferWaitsE2E(E2ETest):
    def test_a_key_waiting_during_a_paced_block_costs_no_spin(self):
        self.write_file("LONG.CVX", LONG_BUTTON)
        sim = self.corvane("com1", *SLOW_LINE)
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("2")
        type_file_name(peltra, "LONG")
        peltra.wait_text("SHOW LINE 002", timeout=20)
        used_before, elapsed_before = cpu_over(peltra.pid, MEASURED_SECONDS)
        # The letter waits in the queue until the block's end, where it is dropped.
        peltra.keys("x")
        used, elapsed = cpu_over(peltra.pid, MEASURED_SECONDS)
        self.assertLess(used / elapsed, BUSY_SHARE,
                        f"{used:.2f} s of CPU in {elapsed:.1f} s with a key waiting "
                        f"({used_before:.2f} s in {elapsed_before:.1f} s before it)")
        self.assertEqual(peltra.row(24)[65:79], "<F10> to ABORT", "still sending")


if __name__ == "__main__":
    unittest.main()
