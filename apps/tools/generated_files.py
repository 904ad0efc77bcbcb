"""Writes a generator's files, or with --check only names the ones that differ from what it would write."""

import os
import sys


def write_or_check(files, argv, script, root):
    """files: path -> text. Returns the exit status: 1 when checking found a file out of date."""
    check = "--check" in argv[1:]
    stale = []
    for path, content in files.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == content:
            continue
        if check:
            stale.append(os.path.relpath(path, root))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)
        print("wrote", os.path.relpath(path))
    if stale:
        print(f"these files differ from what {script} writes (run it):", file=sys.stderr)
        for path in stale:
            print("  " + path, file=sys.stderr)
        return 1
    return 0
