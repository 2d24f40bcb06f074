"""The real program in a real terminal: a tmux pane of 80 x 25 driven with send-keys and
read with capture-pane. Every wait polls the pane for what the user would see; nothing
sleeps a fixed time."""

import os
import re
import subprocess
import time

from process_facts import stat_fields

# DOS colour numbers as tmux reports them in capture-pane -e (SGR codes).
_SGR_FG = {30: 0, 34: 1, 32: 2, 36: 3, 31: 4, 35: 5, 33: 6, 37: 7,
           90: 8, 94: 9, 92: 10, 96: 11, 91: 12, 95: 13, 93: 14, 97: 15}
_SGR_BG = {40: 0, 44: 1, 42: 2, 46: 3, 41: 4, 45: 5, 43: 6, 47: 7}


class Pane:
    def __init__(self, name, command, env=None, cwd=None, width=80, height=25):
        self.socket = f"peltra-e2e-{name}-{os.getpid()}"
        environment = {"TERM": "tmux-256color", "LC_ALL": "C.UTF-8"}
        environment.update(env or {})
        exports = " ".join(f"{k}={_quote(v)}" for k, v in environment.items())
        inner = f"cd {_quote(cwd or os.getcwd())} && env {exports} {command}"
        self._tmux("new-session", "-d", "-x", str(width), "-y", str(height), inner)
        self._tmux("set-option", "-g", "remain-on-exit", "on")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=check, capture_output=True, text=True)

    def keys(self, *keys):
        """Sends tmux key names (F1, F10, Enter, Escape, BSpace, PPage, M-x) or literal text."""
        for key in keys:
            if re.fullmatch(r"F\d+|Enter|Escape|BSpace|PPage|NPage|Up|Down|Left|Right|"
                            r"Home|End|Tab|M-.|C-.", key):
                self._tmux("send-keys", key)
            else:
                # tmux takes an argument that ends in ';' for a command separator.
                literal = key[:-1] + "\\;" if key.endswith(";") else key
                self._tmux("send-keys", "-l", literal)

    def keys_at_once(self, *names):
        """Sends tmux key names (Space, a, F10, ...) in one command, so that they reach the
        program together, as keys typed in one breath."""
        self._tmux("send-keys", *names)

    def send_bytes(self, data):
        """Sends bytes as a terminal would for a key press: escape sequences as they are."""
        self._tmux("send-keys", "-H", *(f"{b:02x}" for b in data))

    def log_output(self, path):
        """Appends everything the program writes to the terminal, escapes included, to path."""
        self._tmux("pipe-pane", "-o", f"cat >> {_quote(path)}")

    def cursor(self):
        """(row, column) of the terminal's cursor; None while it is hidden."""
        out = self._tmux("display-message", "-p",
                         "#{cursor_flag} #{cursor_y} #{cursor_x}").stdout.split()
        return (int(out[1]), int(out[2])) if out[0] == "1" else None

    def text(self):
        # -N keeps the blanks at the end of a row, such as the one that ends a prompt.
        return self._tmux("capture-pane", "-p", "-N").stdout.split("\n")

    def row(self, r):
        rows = self.text()
        return rows[r] if r < len(rows) else ""

    def cells(self):
        """Rows of (character, foreground, background), parsed from capture-pane -e."""
        raw = self._tmux("capture-pane", "-p", "-e").stdout.split("\n")
        return [_parse_sgr_row(line) for line in raw]

    def colour_at(self, r, c):
        row = self.cells()[r]
        return row[c][1:] if c < len(row) else (7, 0)

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for {what}; pane:\n" + "\n".join(self.text()))

    def wait_text(self, text, timeout=10.0):
        self.wait_for(lambda: any(text in line for line in self.text()), timeout, repr(text))

    def wait_row(self, r, text, column=0, timeout=10.0):
        self.wait_for(lambda: self.row(r)[column:column + len(text)] == text, timeout,
                      f"{text!r} at ({r}, {column})")

    # The terminal state that a program can change with escape sequences.
    STATE = ("pane_title", "alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag",
             "keypad_flag", "mouse_any_flag", "origin_flag", "wrap_flag",
             "scroll_region_upper", "scroll_region_lower")

    def state(self):
        """The pane's terminal state as tmux keeps it: title, modes, scroll region."""
        spec = "\t".join("#{%s}" % name for name in self.STATE)
        values = self._tmux("display-message", "-p", spec).stdout.rstrip("\n").split("\t")
        return dict(zip(self.STATE, values))

    def resize(self, width, height):
        self._tmux("resize-window", "-x", str(width), "-y", str(height))

    def dead(self):
        out = self._tmux("list-panes", "-F", "#{pane_dead}", check=False).stdout.strip()
        return out in ("1", "")

    def wait_exit(self, timeout=10.0):
        self.wait_for(self.dead, timeout, "the program to end")

    def pid(self):
        return int(self._tmux("list-panes", "-F", "#{pane_pid}").stdout.strip())

    def program_pid(self, name):
        """The process called name that the pane runs: the pane's own process, or one below
        it when shells (or a command such as setpriv) run the program."""
        pane = self.pid()
        if _comm(pane) == name:
            return pane
        children = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                children.setdefault(_parent(entry), []).append(int(entry))
        below = [pane]
        while below:
            for pid in children.get(below.pop(), []):
                if _comm(pid) == name:
                    return pid
                below.append(pid)
        raise AssertionError(f"no {name} below {pane}")

    def close(self):
        self._tmux("kill-server", check=False)


def _comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def _parent(pid):
    try:
        return int(stat_fields(pid)[1])
    except OSError:
        return None


def _quote(s):
    return "'" + str(s).replace("'", "'\\''") + "'"


def _parse_sgr_row(line):
    cells, fg, bg, i = [], 7, 0, 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
        if m:
            codes = [int(x) for x in m.group(1).split(";") if x] or [0]
            j = 0
            while j < len(codes):
                code = codes[j]
                if code == 0:
                    fg, bg = 7, 0
                elif code == 1:
                    fg = fg | 8
                elif code in _SGR_FG:
                    fg = _SGR_FG[code]
                elif code in _SGR_BG:
                    bg = _SGR_BG[code]
                elif code == 39:
                    fg = 7
                elif code == 49:
                    bg = 0
                elif code in (38, 48) and j + 2 < len(codes) and codes[j + 1] == 5:
                    value = codes[j + 2]
                    if code == 38:
                        fg = value if value < 16 else fg
                    else:
                        bg = value if value < 8 else bg
                    j += 2
                j += 1
            i += len(m.group(0))
            continue
        cells.append((line[i], fg, bg))
        i += 1
    return cells
