#!/usr/bin/env python3
"""Checks the #include lines of src/ against the order of the layers and names each one that
goes against it. A folder may include its own headers and those of the layers below it,
never a layer above it nor a folder beside it on its own level. The platform, the ground
floor, is split into rooms that keep an order of their own in the same way.

Inside the platform no units (a .h with its .cpp) include each other, directly or in a ring:
what one room's unit uses from another of the same room runs one way too.

A header of the platform that a layer above includes, itself or through the platform's
headers it includes, may bring in only the C++ standard library and our own headers: the
operating system's, curses and the telnet library stay inside the platform.

    scripts/check_layers.py [SRC_DIR]          (default: the src/ of this repository)
    scripts/check_layers.py --draw [SRC_DIR]   the platform's rooms and their includes, in dot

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

# The platform's rooms, bottom to top, in the same form: rooms on one line use neither each
# other. Above the platform, any room may be used.
ROOMS = [
    ["base"],  # the host interface, clocks, CP437
    ["screen", "keys", "files"],  # the screen and window kit | the keyboard | files and names
    ["serial"],  # the serial kit and the devices under it
    ["network"],  # ports across the network (rfc2217://, socket://)
    ["ports", "hosts"],  # finding the ports | the real hosts and the terminal under them
]

ORDER = [[f"platform/{room}" for room in rooms] for rooms in ROOMS] + LAYERS[1:]
LEVEL = {name: level for level, names in enumerate(ORDER) for name in names}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def layer_of(path, src):
    """The layer a file of src/ belongs to: its folder, its own name at the top, or for the
    platform its room."""
    parts = path.relative_to(src).parts
    return "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]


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


def is_standard(name):
    """The C++ standard library's headers have neither a folder nor a suffix (<cstdint>,
    <memory>); the system's and other libraries' have one or both (<poll.h>, <sys/stat.h>)."""
    return "." not in name and "/" not in name


def foreign_includes(header, src, seen):
    """The includes of neither the standard library nor ours that header brings, itself or
    through the headers of the platform it includes, each as (where, name)."""
    if header in seen or not header.is_file():
        return []
    seen.add(header)
    found = []
    lines = header.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        system = SYSTEM_INCLUDE.match(line)
        if system and not is_standard(system.group(1)):
            found.append((f"{header.relative_to(src)}:{number}", system.group(1)))
        ours = INCLUDE.match(line)
        if ours:
            found += foreign_includes(included_path(header, ours.group(1), src), src, seen)
    return found


def foreign_faults(source, name, src):
    """What a platform header included from above the platform brings that it may not."""
    layer = layer_of(source, src)
    target = included_path(source, name, src)
    if layer.startswith("platform") or not layer_of(target, src).startswith("platform"):
        return []
    return [f"{layer} may not include {name}: it brings <{foreign}> ({where})"
            for where, foreign in foreign_includes(target, src, set())]


def file_faults(source, src):
    """Each include of source against the order, with the line it is on."""
    found = []
    lines = source.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        match = INCLUDE.match(line)
        if not match:
            continue
        fault = include_fault(source, match.group(1), src)
        named = [fault] if fault else foreign_faults(source, match.group(1), src)
        found += [f"{source.relative_to(src.parent)}:{number}: {each}" for each in named]
    return found


def unit_includes(src):
    """The platform's units (a file's path without its suffix) and the units each includes."""
    graph = {}
    for source in sorted((src / "platform").rglob("*")):
        if source.suffix not in SOURCE_SUFFIXES:
            continue
        unit = source.relative_to(src).with_suffix("").as_posix()
        used = graph.setdefault(unit, set())
        for line in source.read_text(encoding="utf-8", errors="replace").splitlines():
            match = INCLUDE.match(line)
            target = match and included_path(source, match.group(1), src)
            if target and target.is_relative_to(src / "platform"):
                used.add(target.relative_to(src).with_suffix("").as_posix())
        used.discard(unit)
    return graph


def unit_rings(src):
    """Each set of the platform's units that include each other, in a ring, sorted."""
    graph = unit_includes(src)
    reach = {unit: set(used) for unit, used in graph.items()}
    changed = True
    while changed:
        changed = False
        for unit, reached in reach.items():
            more = set().union(*(reach.get(other, set()) for other in reached)) - reached
            if more:
                reached |= more
                changed = True
    rings = {tuple(sorted(u for u in reach if unit in reach[u] and u in reach[unit]))
             for unit in reach if unit in reach[unit]}
    return sorted(rings)


def faults(src):
    src = src.resolve()
    found = []
    for source in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        relative = source.relative_to(src.parent)
        if layer_of(source, src) not in LEVEL:
            found.append(f"{relative}: {layer_of(source, src)} has no place in the order of layers")
            continue
        found += file_faults(source, src)
    if (src / "platform").is_dir():
        found += [f"src/platform: {', '.join(ring)} include each other"
                  for ring in unit_rings(src)]
    return found


def room_includes(src):
    """How many #include lines lead from each room of the platform to each other room."""
    src = src.resolve()
    counts = {}
    for source in sorted((src / "platform").rglob("*")):
        if source.suffix not in SOURCE_SUFFIXES:
            continue
        for line in source.read_text(encoding="utf-8", errors="replace").splitlines():
            match = INCLUDE.match(line)
            used = match and layer_of(included_path(source, match.group(1), src), src)
            if used and used != layer_of(source, src) and used.startswith("platform/"):
                edge = (layer_of(source, src), used)
                counts[edge] = counts.get(edge, 0) + 1
    return counts


def draw(src):
    """The rooms as a dot graph, each on the rank of its level, an arrow for each room used."""
    lines = ["digraph platform {", "  rankdir=BT;"]
    for rooms in ORDER[: len(ROOMS)]:
        lines.append("  { rank=same; " + " ".join(f'"{room}";' for room in rooms) + " }")
    for (user, used), count in sorted(room_includes(src).items()):
        lines.append(f'  "{user}" -> "{used}" [label={count}];')
    return lines + ["}"]


def main(argv):
    drawing = "--draw" in argv
    argv = [arg for arg in argv if arg != "--draw"]
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).parent.parent / "src"
    if not src.is_dir():
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    if drawing:
        print("\n".join(draw(src)))
        return 0
    found = faults(src)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
