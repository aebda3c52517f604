#!/usr/bin/env python3
"""Runs every content generator (content/*/make_*.py) into a folder of its own and
compares what it writes with the committed files, byte for byte. A difference means
the JSON was edited by hand (move the edit into the generator) or the generator was
changed without being run (run it).

    python3 content/check_generators.py [--keep DIR] [GENERATOR ...]

Exits non-zero naming each file that differs, with the first lines of the difference.
"""
import argparse
import glob
import hashlib
import os
import subprocess
import sys
import tempfile

import gen_common

CONTENT = gen_common.CONTENT


def digest_tree(root):
    sums = {}
    for folder, _dirs, files in os.walk(root):
        for name in files:
            if name.endswith(".json"):
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    sums[path] = hashlib.sha1(f.read()).hexdigest()
    return sums


def check(script, out):
    """Runs one generator into `out`; returns its problems."""
    name = os.path.relpath(script, CONTENT)
    run = subprocess.run([sys.executable, script, "--out", out], capture_output=True, text=True,
                         cwd=out)
    if run.returncode != 0:
        return [f"{name}: exited with {run.returncode}: {run.stderr.strip()}"]
    return gen_common.compare(out, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", metavar="DIR", help="write into DIR and keep it")
    parser.add_argument("only", nargs="*", metavar="GENERATOR",
                        help="check only these (default: every content/*/make_*.py)")
    args = parser.parse_args()
    scripts = ([os.path.abspath(p) for p in args.only] if args.only else
               sorted(glob.glob(os.path.join(CONTENT, "*", "make_*.py"))))
    if not scripts:
        sys.exit(f"{CONTENT}: no generators (*/make_*.py) found")
    before = digest_tree(CONTENT)
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.abspath(args.keep) if args.keep else tmp
        for script in scripts:
            out = os.path.join(root, os.path.splitext(os.path.relpath(script, CONTENT))[0])
            os.makedirs(out, exist_ok=True)
            problems += check(script, out)
    # A generator that ignores --out would overwrite the very files it is compared with.
    after = digest_tree(CONTENT)
    for path in sorted(set(before) | set(after)):
        if before.get(path) != after.get(path):
            problems.append(f"{os.path.relpath(path, CONTENT)}: changed in the content folder "
                            "while the generators ran (a generator ignores --out)")
    for p in problems:
        print(p)
    print(f"{len(scripts)} generators, {'%d problems' % len(problems) if problems else 'all match'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
