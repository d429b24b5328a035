#!/usr/bin/env python3
"""Renders every packaged picture onto one labelled sheet: build-art/contact_sheet.png.

usage: contact_sheet.py [ASSET_ROOT] [OUT_PNG] [--only PREFIX]
Each picture is drawn at 2x over a light checker so transparency and outlines show.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import pixel  # noqa: E402
import font  # noqa: E402

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def with_looks(sheet, root):
    """Appends dressed, tinted figures (every part of every layer at least once, four facings)."""
    import json
    import characters
    look = json.load(open(os.path.join(REPO, 'data/world/appearance.json')))
    layers, colors = look['layers'], look['colors']
    keys = {'body': 'skin', 'eyes': 'eyes', 'shoes': 'shoes', 'pants': 'pants', 'shirt': 'shirt', 'hair': 'hair',
            'hat': 'hat', 'accessory': 'accessory'}
    tint_keys = {'shoes': 'shoes_color', 'pants': 'pants_color', 'shirt': 'shirt_color', 'hair': 'hair_color'}
    count = max(len(v) for v in layers.values())
    scale = 3
    cols = []
    for i in range(count):
        parts = {layer: layers[key][i % len(layers[key])] for layer, key in keys.items()}
        tints = {}
        for layer, tk in tint_keys.items():
            names = list(colors[tk].keys())
            tints[layer] = colors[tk][names[(i * 3 + len(layer)) % len(names)]]
        cols.append((parts, tints))
    fw, fh = characters.FW * scale, characters.FH * scale
    extra_h = 4 * (fh + 4) + 8
    out = pixel.Img(sheet.w, sheet.h + extra_h, 'n')
    out.blit(sheet, 0, 0)
    for i, (parts, tints) in enumerate(cols):
        for row in range(4):
            col = [0, 3, 8, 10][row]  # idle, a walk step, sitting, waving
            fr = characters.preview(parts, tints, col, row).scaled_up(scale)
            x, y = 8 + i * (fw + 12), sheet.h + 4 + row * (fh + 4)
            if x + fw < out.w:
                out.rect(x, y, fw, fh, 'x')
                out.blit(fr, x, y)
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    only = None
    if '--only' in sys.argv:
        only = sys.argv[sys.argv.index('--only') + 1]
        args = [a for a in args if a != only]
    root = args[0] if args else REPO
    dest = args[1] if len(args) > 1 else os.path.join(REPO, 'build-art', 'contact_sheet.png')
    files = []
    for d, _, names in os.walk(os.path.join(root, 'assets')):
        for n in sorted(names):
            if n.endswith('.png'):
                rel = os.path.relpath(os.path.join(d, n), root)
                if only is None or rel.startswith(only):
                    files.append(rel)
    files.sort()
    glyphs = font.glyph_images()
    scale = 2
    width = 1600
    x = y = 8
    row_h = 0
    placed = []
    for rel in files:
        img = pixel.read_png(os.path.join(root, rel))
        w, h = img.w * scale, img.h * scale
        label = os.path.splitext(os.path.basename(rel))[0]
        cell_w = max(w, len(label) * 6) + 10
        cell_h = h + 14
        if x + cell_w > width:
            x = 8
            y += row_h + 6
            row_h = 0
        placed.append((rel, img, x, y, label))
        x += cell_w
        row_h = max(row_h, cell_h)
    sheet = pixel.Img(width, y + row_h + 8, 'n')
    for rel, img, px, py, label in placed:
        w, h = img.w * scale, img.h * scale
        for yy in range(h):
            for xx in range(w):
                sheet.put(px + xx, py + yy, 'x' if ((xx // 8) + (yy // 8)) % 2 else 'c')
        sheet.blit(img.scaled_up(scale), px, py)
        tx = px
        for ch in label:
            g = glyphs.get(ord(ch))
            if g is not None:
                sheet.blit(g, tx, py + h + 2)
                tx += g.w + 1
    if only is None or only.startswith('assets/characters'):
        sheet = with_looks(sheet, root)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(dest, 'wb') as f:
        f.write(pixel.png_bytes(sheet))
    print('%d pictures -> %s' % (len(placed), dest))


if __name__ == '__main__':
    main()
