#!/usr/bin/env python3
"""Writes the demo files in samples/: a button program (DEMO.CVX) and an EEPROM image
(DEMO.CVE), both as the program reads them (CR LF line ends). Standard library only.

Run from the repository root: python3 scripts/make_samples.py
"""
import pathlib

SAMPLES = pathlib.Path(__file__).resolve().parent.parent / "samples"

# Only BTN blocks and MASK / SECTOR clauses: any other word outside a block could start a
# keyword match and send stray bytes to the device.
BUTTON_PROGRAM = [
    "BTN 0:PLAY 1200-1500",
    "SHOW WELCOME TO THE CORVANE DEMONSTRATION",
    "WAIT 3",
    "",
    "BTN 1:SEARCH 4500",
    "PLAY 4500-5200",
    "SHOW A LINE OF THIRTY BYTES...",
    "",
    "BTN 2:",
    "FRAME 12000",
    "STILL",
    "",
    "BTN 11:SAY GOODBYE",
    "STOP",
    "",
    "MASK 12345:",
    "SECTOR 1 (100) (200) = ENTRANCE HALL",
    "SECTOR 2 (300) (450) = GALLERY",
    "MASK 678:",
    "SECTOR 3 (500) (650) = GARDEN VIEW",
]

RECORD_SIZE = 32
EEPROM_SIZE = 32768


def data_record(address, data):
    fields = bytes([len(data), address >> 8, address & 0xFF, 0]) + data
    checksum = (-sum(fields)) & 0xFF
    return ":" + fields.hex().upper() + "%02X" % checksum


def eeprom_image():
    image = bytearray()
    for address in range(0, EEPROM_SIZE, RECORD_SIZE):
        label = b"DEMO %04X " % address
        rest = bytes((address // RECORD_SIZE * 7 + i * 13) & 0xFF
                     for i in range(RECORD_SIZE - len(label)))
        image += label + rest
    return bytes(image)


def main():
    assert max(len(line) for line in BUTTON_PROGRAM) > 30
    assert any(len(line) == 30 for line in BUTTON_PROGRAM)
    cvx = "".join(line + "\r\n" for line in BUTTON_PROGRAM)
    (SAMPLES / "DEMO.CVX").write_bytes(cvx.encode("ascii"))

    image = eeprom_image()
    lines = [data_record(a, image[a:a + RECORD_SIZE]) for a in range(0, EEPROM_SIZE, RECORD_SIZE)]
    lines.append(":00000001FF")
    cve = "".join(line + "\r\n" for line in lines).encode("ascii") + b"\x1a"
    (SAMPLES / "DEMO.CVE").write_bytes(cve)


if __name__ == "__main__":
    main()
