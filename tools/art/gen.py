#!/usr/bin/env python3
"""Builds every packaged picture and sound from the readable sources in tools/art.

usage: gen.py [OUT_ROOT]   (default: the repository root; files land under OUT_ROOT/assets)
Output is deterministic: fixed seeds, no timestamps.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import pixel  # noqa: E402

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def load(rel):
    with open(os.path.join(REPO, rel), encoding='utf-8') as f:
        return json.load(f)


def content():
    """The ids the data files name, which decide what gets drawn."""
    d = {}
    d['items'] = list(load('data/items/items.json')['items'].keys())
    d['crops'] = list(load('data/crops/crops.json')['crops'].keys())
    d['crop_defs'] = load('data/crops/crops.json')['crops']
    d['animals'] = load('data/animals/animals.json')['animals']
    d['furniture'] = load('data/furniture/furniture.json')['furniture']
    d['spots'] = list(load('data/world/spots.json')['spots'].keys())
    d['appearance'] = load('data/world/appearance.json')
    d['weather'] = load('data/world/weather.json')['weather']
    hv = {}
    for name in sorted(os.listdir(os.path.join(REPO, 'data/areas'))):
        hv.update(load('data/areas/' + name).get('house_variants', {}))
    d['house_variants'] = hv
    d['furniture_art'] = load('assets/furniture/furniture.json')
    d['audio'] = load('assets/audio/audio.json')
    return d


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else REPO
    out = pixel.Out(root)
    data = content()
    import tiles, world, items, furniture, characters, animals, ui, font, audio  # noqa: E401
    tile_imgs = tiles.build(out)
    world.build(out, data)
    furn = furniture.build(out, data)
    items.build(out, data, tile_imgs, furn)
    characters.build(out, data)
    animals.build(out, data)
    font.build(out)
    ui.build(out, data)
    audio.build(out, data)
    print('wrote %d files under %s' % (len(out.written), os.path.join(root, 'assets')))


if __name__ == '__main__':
    main()
