#!/usr/bin/env python3
"""Checks that the source folders include each other one way only.

Every `#include "engine/..."` inside engine/ names a header of its own layer or
of a lower one; base/ includes nothing of engine/ or remote/; icu/ (the
converters both libraries link) includes only base/; remote/ includes only base/
and icu/. Prints every include that points up, the totals per header and per
pair of folders, and exits non-zero when there is any.

    check_layers.py SOURCE_DIR [--summary]
"""
import collections
import os
import re
import sys

# Lowest first: each engine folder may use the ones before it.
ENGINE_LAYERS = ["diagnostics", "interfaces", "storage", "index", "expr", "schema", "search", "database",
                 "exchange", "startup", "sql"]
# What each top folder may include besides itself.
ALLOWED_TOP = {"base": set(), "icu": {"base"}, "remote": {"base", "icu"}, "engine": {"base", "icu"}}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".g", ".inc")


def layer_of(path):
    """Returns (top, engine layer or None) of a path relative to the root."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine", parts[1]
    return parts[0], None


def engine_rank(layer):
    return ENGINE_LAYERS.index(layer) if layer in ENGINE_LAYERS else None


def upward_includes(root):
    """Yields (file, line number, included header) for every include that points up."""
    for top in ALLOWED_TOP:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    header = match.group(1)
                    if violates(rel, header):
                        line = text.count("\n", 0, match.start()) + 1
                        yield rel, line, header


def violates(source, header):
    src_top, src_layer = layer_of(source)
    hdr_top, hdr_layer = layer_of(header)
    if hdr_top not in ALLOWED_TOP:
        return False  # a system or generated header, not a folder of the tree
    if hdr_top != src_top:
        return hdr_top not in ALLOWED_TOP[src_top]
    if src_top != "engine":
        return False
    src_rank, hdr_rank = engine_rank(src_layer), engine_rank(hdr_layer)
    if src_rank is None or hdr_rank is None:
        # A file directly in engine/ or a folder outside the order.
        return src_layer != hdr_layer
    return hdr_rank > src_rank


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    found = list(upward_includes(root))
    by_header = collections.Counter(h for _, _, h in found)
    by_pair = collections.Counter(
        (layer_of(s)[1] or layer_of(s)[0], layer_of(h)[1] or layer_of(h)[0])
        for s, _, h in found)
    if "--summary" not in argv:
        for source, line, header in found:
            print(f"{source}:{line}: includes {header}, which it may not use")
    print("order: base < engine(" + " < ".join(ENGINE_LAYERS) + "); remote < base only")
    print(f"upward includes: {len(found)}")
    if found:
        print("by folder pair (from -> to):")
        for (src, dst), n in sorted(by_pair.items(), key=lambda kv: -kv[1]):
            print(f"  {n:4d}  {src} -> {dst}")
        print("by header:")
        for header, n in by_header.most_common():
            print(f"  {n:4d}  {header}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
