"""Row 1: what PELTRA costs while it waits, at the menu, in terminal mode, inside a reply
wait that times out and with a key waiting during a paced transfer, against the same loop
written as a busy wait, run alongside."""

import os
import shutil
import subprocess
import time

from harness import BENCH_BIN, SAMPLES, CorvaneSim, PtyPort, Row, cpu_over, start_peltra

WINDOW = 10.0            # seconds of waiting measured in each state
REPLY_WINDOWS = 6        # reply waits measured (each times out after 2 to 3 s)
REPLY_WINDOW = 1.7       # seconds measured inside each, well before its time-out
GOAL_SHARE = 0.005       # of one core
PACED_WINDOW = 6.0       # seconds measured with a key waiting during a paced block
# A paced block at 4800 baud wakes PELTRA for every reply, key or not.
PACED_GOAL_SHARE = 0.05
# One button of 300 lines: at 4800 baud its paced bytes take well over a minute.
LONG_BUTTON = b"BTN 0:\r\n" + b"".join(b"SHOW LINE %03d OF THE LONG ONE\r\n" % n
                                        for n in range(300)) + b"\r\n"


def busy_wait(seconds):
    return subprocess.Popen([os.path.join(BENCH_BIN, "busy_wait"), str(seconds)],
                            stdout=subprocess.PIPE, text=True)


def busy_share(process):
    out = process.communicate()[0]
    fields = dict(item.split("=") for item in out.split())
    return float(fields["cpu_seconds"]) / float(fields["wall_seconds"])


def measure(pid, seconds):
    """CPU share of one core used by pid over the next seconds."""
    used, elapsed = cpu_over(pid, seconds)
    return used / elapsed


def reply_wait_share(pane, port, pid):
    """Option 3 against a device that answers the greeting and then falls silent: each
    pass measures inside the wait for the answer to the load command."""
    used = elapsed = 0.0
    for _ in range(REPLY_WINDOWS):
        pane.keys("3")
        if b"\r\x1b\r" not in port.read(timeout=5, until=b"\r\x1b\r"):
            return None  # the EEPROM download is not built into this PELTRA
        port.write(b"\r\n\r\n")
        pane.wait_text("Enter File Name")
        pane.keys("DEMO.CVE", "Enter")
        if b"\x1bI" not in port.read(timeout=10, until=b"\x1bI"):
            raise AssertionError("no load command after the file was chosen")
        window_used, window_elapsed = cpu_over(pid, REPLY_WINDOW)
        used += window_used
        elapsed += window_elapsed
        pane.wait_text("Response Timeout", timeout=5)
        pane.keys("x")
        pane.wait_text("Response :")
    return used / elapsed


def key_during_paced_block(folder):
    """A text download of a long button against corvane-sim at 4800 baud: the CPU share
    with no key, then with a letter waiting (the download takes it at the block's end)."""
    with open(os.path.join(folder, "LONG.CVX"), "wb") as f:
        f.write(LONG_BUTTON)
    sim = CorvaneSim(folder, "paced", "--baud", "4800")
    pane, pid = start_peltra("bench-idle-paced", folder, sim.link)
    try:
        pane.keys("2")
        pane.wait_text("Enter File Name")
        pane.keys("LONG", "Enter")
        pane.wait_text("SHOW LINE 002", timeout=20)
        without_key = measure(pid, PACED_WINDOW)
        pane.keys("x")
        reference = busy_wait(PACED_WINDOW)
        with_key = measure(pid, PACED_WINDOW)
        return with_key, without_key, busy_share(reference)
    finally:
        pane.close()
        sim.stop()


def row(state, share, reference):
    return Row(f"1. idle: {state}", f"{100 * share:.3f}% of a core",
               f"busy wait {100 * reference:.1f}%", share / reference,
               f"< {100 * GOAL_SHARE:.1f}%", share < GOAL_SHARE)


def run(folder):
    shutil.copy(os.path.join(SAMPLES, "DEMO.CVE"), folder)
    port = PtyPort()
    pane, pid = start_peltra("bench-idle", folder, port.path)
    rows = []
    try:
        time.sleep(1)
        reference = busy_wait(WINDOW)
        rows.append(row("menu, 10 s", measure(pid, WINDOW), busy_share(reference)))

        pane.keys("1")
        pane.wait_text("<F1> - HELP")
        time.sleep(1)
        reference = busy_wait(WINDOW)
        rows.append(row("terminal mode, 10 s", measure(pid, WINDOW), busy_share(reference)))
        pane.keys("F10")
        pane.wait_text("Response :")

        reference = busy_wait(WINDOW)
        share = reply_wait_share(pane, port, pid)
        reference_share = busy_share(reference)
        if share is None:
            rows.append(Row("1. idle: reply wait", "not built yet", "", float("nan"),
                            f"< {100 * GOAL_SHARE:.1f}%", False))
        else:
            windows = f"{REPLY_WINDOWS} x {REPLY_WINDOW:g} s"
            rows.append(row(f"reply wait, {windows}", share, reference_share))
    finally:
        pane.close()
        port.close()
    with_key, without_key, reference_share = key_during_paced_block(folder)
    rows.append(Row(f"1. idle: a key waiting during a paced transfer, {PACED_WINDOW:g} s",
                    f"{100 * with_key:.2f}% of a core",
                    f"busy wait {100 * reference_share:.1f}%; no key {100 * without_key:.2f}%",
                    with_key / reference_share, f"< {100 * PACED_GOAL_SHARE:.0f}%",
                    with_key < PACED_GOAL_SHARE))
    return rows
