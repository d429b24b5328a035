#!/usr/bin/env python3
"""Compares a freshly generated asset tree with the committed one.

usage: compare.py FRESH_ROOT REPO_ROOT
Pictures count as equal when their pixels are (another zlib may pack the same picture into
other bytes); every other file must match byte for byte. Prints one line per difference.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import pixel  # noqa: E402

# hand-authored manifests the generator only reads
KEEP = {'assets/furniture/furniture.json', 'assets/audio/audio.json'}


def files(root):
    out = set()
    for d, _, names in os.walk(os.path.join(root, 'assets')):
        for n in names:
            out.add(os.path.relpath(os.path.join(d, n), root).replace(os.sep, '/'))
    return out


def same(a, b):
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        da, db = fa.read(), fb.read()
    if da == db:
        return True
    if not a.endswith('.png'):
        return False
    try:
        ia, ib = pixel.read_png(a), pixel.read_png(b)
    except Exception:  # a committed file that is not a readable picture differs
        return False
    return (ia.w, ia.h) == (ib.w, ib.h) and ia.px == ib.px


def main():
    fresh, repo = sys.argv[1], sys.argv[2]
    made, committed = files(fresh), files(repo)
    faults = []
    for f in sorted(made):
        if f not in committed:
            faults.append('%s is generated but not committed' % f)
        elif not same(os.path.join(fresh, f), os.path.join(repo, f)):
            faults.append('%s differs from what tools/art/gen.py makes' % f)
    for f in sorted(committed - made - KEEP):
        faults.append('%s is committed but no longer generated' % f)
    for line in faults:
        print('art check: ' + line)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
