#!/usr/bin/env python3
"""Checks the #include lines of src/ against the order of the layers and names each one that
goes against it. A folder may include its own headers and those of the layers below it,
never a layer above it nor a folder beside it on its own level.

    scripts/check_layers.py [SRC_DIR]     (default: the src/ of this repository)

Exits 1 when an include goes against the order. Standard library only.
"""
import pathlib
import re
import sys

# The layers, bottom to top. Folders on one line stand side by side and use neither each
# other; main.cpp, at the top of src/, is the program itself.
LAYERS = [
    ["platform"],
    ["frame"],
    ["link"],
    ["files", "help"],
    ["terminal"],
    ["transfer"],
    ["shell", "cli"],
    ["main.cpp"],
]

LEVEL = {name: level for level, names in enumerate(LAYERS) for name in names}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def layer_of(path, src):
    """The layer a file of src/ belongs to: its folder, or its own name at the top."""
    return path.relative_to(src).parts[0]


def included_path(source, name, src):
    """Where a quoted include leads: beside the including file first, then from src/."""
    beside = source.parent / name
    return beside.resolve() if beside.exists() else (src / name).resolve()


def include_fault(source, name, src):
    """Why including name from source goes against the order, or None when it does not."""
    layer = layer_of(source, src)
    target = included_path(source, name, src)
    if not target.is_relative_to(src):
        return f"{layer} may not include {name}: it is not part of src/"
    used = layer_of(target, src)
    if used == layer:
        return None
    if used not in LEVEL:
        return f"{layer} may not include {name}: {used} has no place in the order of layers"
    if LEVEL[used] >= LEVEL[layer]:
        return f"{layer} may not include {name}"
    return None


def faults(src):
    src = src.resolve()
    found = []
    for source in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        relative = source.relative_to(src.parent)
        if layer_of(source, src) not in LEVEL:
            found.append(f"{relative}: {layer_of(source, src)} has no place in the order of layers")
            continue
        lines = source.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            fault = match and include_fault(source, match.group(1), src)
            if fault:
                found.append(f"{relative}:{number}: {fault}")
    return found


def main(argv):
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).parent.parent / "src"
    if not src.is_dir():
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    found = faults(src)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
