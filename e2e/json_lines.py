"""The --json events of a command: checked against the schema kept in the repository (by
Debian's python3, where python3-jsonschema is), then read."""

import json
import os
import subprocess

DEBIAN_PYTHON = "/usr/bin/python3"
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schema_check.py")


def checked_events(test, out):
    """out (bytes): every line an event the schema accepts, and stdout ends with a line end;
    the events, in order."""
    test.assertTrue(out == b"" or out.endswith(b"\n"), out[-80:])
    checked = subprocess.run([DEBIAN_PYTHON, CHECKER], input=out, capture_output=True)
    test.assertEqual(checked.returncode, 0, checked.stdout.decode() + checked.stderr.decode())
    return [json.loads(line) for line in out.decode().splitlines()]


def of_kind(events, kind):
    return [event for event in events if event["event"] == kind]
