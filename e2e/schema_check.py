"""Checks JSON Lines on stdin against PELTRA's schema of its --json events: each line one
object the schema accepts, and strict UTF-8. Run by Debian's own python3, which has
python3-jsonschema; prints what is wrong and ends with 1, else says nothing."""

import json
import os
import sys

import jsonschema

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "schema",
                      "peltra-events.schema.json")


def main():
    with open(SCHEMA) as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    problems = []
    for number, raw in enumerate(sys.stdin.buffer.read().split(b"\n")[:-1], 1):
        try:
            event = json.loads(raw.decode("utf-8", errors="strict"))
        except ValueError as error:
            problems.append(f"line {number}: {error}: {raw[:200]!r}")
            continue
        for error in validator.iter_errors(event):
            problems.append(f"line {number}: {error.message}: {raw[:200]!r}")
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
