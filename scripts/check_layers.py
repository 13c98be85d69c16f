#!/usr/bin/env python3
"""Checks the include directions between the layer folders of the tree.

Every quoted include of the driver's own code is resolved to the file it
names; a file may include files of its own level or of a lower one, never of
a higher one. Every file of common/ and render/ lies in a level. It also
refuses include loops between modules (a module is a header with its source
file). docs/architecture.md draws the same levels.

    scripts/check_layers.py [TOP]     exit 0 when clean, 1 with the faults listed
"""
import os
import re
import sys

# Levels from the bottom. A folder's files share its level unless a file is
# named on its own line (the renderer's output modules in job/ lie below the
# writer, the rest of job/ above the drawing layers).
LEVELS = [
    ("platform", ["platform/include"]),
    ("resources", ["res"]),
    ("common/util", ["common/util"]),
    ("common/settings", ["common/settings"]),
    ("common/ddd", ["common/ddd"]),
    ("common/constraints", ["common/constraints"]),
    ("common/devmode", ["common/devmode"]),
    ("common/printerdata", ["common/printerdata"]),
    ("render/job output", ["render/job/jobdata", "render/job/drvio_spool",
                           "render/job/tempfile", "render/job/varray", "render/job/render_util",
                           "render/job/pdev_util", "render/job/jobstate"]),
    ("render/pclxl", ["render/pclxl"]),
    ("render/colour", ["render/colour"]),
    ("render/graphics", ["render/graphics"]),
    ("render/text", ["render/text"]),
    ("render/job", ["render/job"]),
    ("render/driver", ["render/driver"]),
]

# The deliverables sit above the shared code and beside each other: each may
# include what lies below, never another deliverable.
DELIVERABLES = ["render", "props", "setdb", "faxui", "import"]

# The renderer's device record: every layer of the renderer reads it, and it
# holds the records of every layer. It is the one header that crosses levels.
RECORD_HEADERS = {"render/driver/pdev.h"}

CHECKED = ["common", "render", "props", "setdb", "faxui", "import"]
# Trees whose every file lies in a level: a file outside LEVELS there would
# go unchecked.
LAYERED = ["common", "render"]
SOURCE = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def level_of(rel):
    """The level index of a file (path relative to the top, no extension for
    single-file entries), or None outside the levels."""
    stem = os.path.splitext(rel)[0]
    best = None
    for index, (_, entries) in enumerate(LEVELS):
        for entry in entries:
            if stem == entry or rel.startswith(entry + "/"):
                if best is None or len(entry) > best[1]:
                    best = (index, len(entry))
    return None if best is None else best[0]


def deliverable_of(rel):
    top = rel.split("/", 1)[0]
    return top if top in DELIVERABLES else None


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    by_name = {}
    files = []
    for base in CHECKED + ["platform/include", "res"]:
        for folder, _, names in os.walk(os.path.join(top, base)):
            for name in names:
                if name.endswith(SOURCE):
                    rel = os.path.relpath(os.path.join(folder, name), top)
                    by_name.setdefault(name, []).append(rel)
                    if rel.split("/", 1)[0] in CHECKED:
                        files.append(rel)

    faults = []
    modules = {}
    for rel in sorted(files):
        with open(os.path.join(top, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        own = level_of(rel)
        if own is None and rel.split("/", 1)[0] in LAYERED:
            faults.append(f"{rel}: lies in no layer: add its folder to LEVELS")
        module = os.path.splitext(rel)[0]
        for include in INCLUDE.findall(text):
            name = os.path.basename(include)
            targets = by_name.get(name, [])
            if not targets:
                continue  # a generated or foreign header
            if len(targets) > 1:
                faults.append(f"{rel}: \"{include}\" names {len(targets)} files: {', '.join(targets)}")
                continue
            target = targets[0]
            if rel in RECORD_HEADERS or target in RECORD_HEADERS:
                continue
            other = level_of(target)
            mine, theirs = deliverable_of(rel), deliverable_of(target)
            if theirs and mine != theirs and theirs != "render":
                faults.append(f"{rel}: includes {target} of another deliverable")
            elif mine and mine != "render" and theirs == "render":
                faults.append(f"{rel}: includes {target} of the rendering library")
            elif own is not None and other is not None and other > own:
                faults.append(f"{rel} ({LEVELS[own][0]}): includes {target} ({LEVELS[other][0]}), a level above")
            target_module = os.path.splitext(target)[0]
            if target_module != module:
                modules.setdefault(module, set()).add(target_module)

    for cycle in include_loops(modules):
        faults.append("include loop: " + " -> ".join(cycle + [cycle[0]]))

    for fault in faults:
        print(fault)
    print(f"layers: {len(files)} files, {len(faults)} faults")
    return 1 if faults else 0


def include_loops(graph):
    """The strongly connected groups of more than one module (Tarjan)."""
    index, low, stack, on, loops = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                loops.append(sorted(group))

    sys.setrecursionlimit(100000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return loops


if __name__ == "__main__":
    sys.exit(main())
