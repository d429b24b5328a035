"""The shared 16 x 16 tile sheet and its name -> [column, row] manifest."""
import json

from pixel import Img, C, grid, load_grids, rng, shade, mix

T = 16
COLS = 16

GRIDS = load_grids('tiles')


def speckle(img, name, colours, count, avoid_edge=0):
    r = rng(name)
    for _ in range(count):
        x = r.randrange(avoid_edge, T - avoid_edge)
        y = r.randrange(avoid_edge, T - avoid_edge)
        img.set(x, y, r.choice(colours))


def grass(k):
    img = Img(T, T, 'g')
    r = rng('grass%d' % k)
    speckle(img, 'grass_s%d' % k, ['h', 'j'], 18)
    # a few blades: a dark stem with a light tip, so the field reads as grass, not felt
    for _ in range(3 + k):
        x, y = r.randrange(1, 15), r.randrange(2, 15)
        img.set(x, y, 'j')
        img.set(x, y - 1, 'h')
    if k == 1:
        for (x, y) in [(4, 5), (11, 11)]:
            img.set(x, y, 'w'); img.set(x + 1, y, 'Y'); img.set(x, y + 1, 'w')
    if k == 2:
        for (x, y) in [(9, 4), (3, 12)]:
            img.set(x, y, 'p'); img.set(x + 1, y, 'y'); img.set(x, y - 1, 'p')
    if k == 3:
        for (x, y) in [(6, 9), (7, 8), (8, 9)]:
            img.set(x, y, 'l')
    return img


def path(k):
    img = Img(T, T, 'T')
    speckle(img, 'path%d' % k, ['t', 'e', 'E'], 22)
    r = rng('pebble%d' % k)
    for _ in range(2 + k):
        x, y = r.randrange(1, 14), r.randrange(1, 14)
        img.set(x, y, 's'); img.set(x + 1, y, 'x')
    return img


def cobble(k):
    img = Img(T, T, 'E')
    r = rng('cobble%d' % k)
    # staggered stones with a light top edge and a dark bottom edge
    rows = [(0, 5), (5, 5), (10, 6)]
    for ri, (y0, hh) in enumerate(rows):
        off = (ri * 3 + k * 2) % 6
        x = -off
        while x < T:
            w = r.choice([5, 6, 6, 7])
            base = r.choice([mix('x', 'e', 0.5), mix('x', 'e', 0.5), 'x' if k == 1 else mix('s', 'e', 0.4)])
            img.rect(x + 1, y0 + 1, w - 1, hh - 1, base)
            img.hline(x + 1, x + w - 1, y0 + 1, mix(base, 'w', 0.4))
            img.hline(x + 1, x + w - 1, y0 + hh - 1, shade(base, 0.88))
            x += w
    return img


def water(k):
    img = Img(T, T, 'u')
    r = rng('water%d' % k)
    for _ in range(4):
        x, y = r.randrange(0, 12), r.randrange(1, 15)
        img.hline(x, x + 2 + r.randrange(2), y, 'U')
    for _ in range(3):
        x, y = r.randrange(0, 14), r.randrange(0, 15)
        img.hline(x, x + 1, y, shade('u', 0.85))
    if k == 2:
        img.set(7, 7, 'a'); img.set(8, 7, 'a')
    return img


def hedge():
    img = Img(T, T, 'j')
    r = rng('hedge')
    for _ in range(26):
        x, y = r.randrange(0, 16), r.randrange(0, 15)
        img.ellipse(x, y, 1.6, 1.4, r.choice(['g', 'g', 'h']))
    for _ in range(10):
        img.set(r.randrange(16), r.randrange(16), 'G')
    img.hline(0, 15, 15, 'G')
    img.hline(0, 15, 14, shade('j', 0.85))
    return img


def soil(wet):
    base, dark, light = ('M', '#', 'm') if wet else ('z', 'm', 'T')
    img = Img(T, T)
    img.rect(1, 1, 14, 14, base)
    for y in (4, 8, 12):
        img.hline(2, 13, y, dark)
        img.hline(2, 13, y - 1, light if not wet else shade('m', 1.1))
    img.frame(1, 1, 14, 14, shade(C(base), 0.8))
    if wet:
        for (x, y) in [(4, 6), (10, 10), (7, 2)]:
            img.set(x, y, 'U')
    return img


def fence(kind):
    img = Img(T, T)
    if kind in ('post', 'v'):
        img.rect(6, 1 if kind == 'post' else 0, 4, 14 if kind == 'post' else 16, 'b')
        img.vline(6, 0, 15, 'B'); img.vline(9, 0, 15, 'B')
        img.vline(7, 0, 15, 't')
        if kind == 'post':
            img.hline(6, 9, 1, 'T'); img.hline(6, 9, 14, 'B')
            for x in range(5, 11):
                img.set(x, 0, None)
            img.put(6, 0, None); img.put(9, 0, None)
            img.put(7, 0, 'B'); img.put(8, 0, 'B')
    if kind == 'h':
        for y0 in (4, 9):
            img.rect(0, y0, 16, 3, 'b')
            img.hline(0, 15, y0, 't')
            img.hline(0, 15, y0 + 2, 'B')
        for x0 in (1, 13):
            img.rect(x0, 2, 2, 12, 'b'); img.vline(x0, 2, 13, 't'); img.vline(x0 + 1, 2, 13, 'B')
    return img


def planks(light, dark, edge, w=4, stagger=True, name='planks'):
    img = Img(T, T, light)
    r = rng(name)
    for x in range(0, T, w):
        img.vline(x, 0, 15, edge)
        img.vline(x + 1, 0, 15, mix(light, 'w', 0.15))
        cut = r.randrange(2, 14)
        if stagger:
            img.hline(x + 1, x + w - 1, cut, edge)
        img.set(x + r.randrange(2, w), r.randrange(16), dark)
    return img


def floors():
    f = {}
    f['floor_wood'] = planks('t', mix('t', 'b', 0.5), 'b', 4, True, 'fw')
    f['floor_planks'] = planks(mix('t', 'e', 0.3), 't', 'b', 8, True, 'fp')
    p = Img(T, T, 't')  # herringbone-ish parquet: alternating blocks
    for by in range(0, 16, 8):
        for bx in range(0, 16, 8):
            horiz = ((bx + by) // 8) % 2 == 0
            for i in range(0, 8, 4):
                if horiz:
                    p.rect(bx, by + i, 8, 4, 't' if i == 0 else 'T')
                    p.hline(bx, bx + 7, by + i, 'b')
                else:
                    p.rect(bx + i, by, 4, 8, 't' if i == 0 else 'T')
                    p.vline(bx + i, by, by + 7, 'b')
    f['floor_parquet'] = p
    t = Img(T, T, 'c')
    for i in range(0, 16, 8):
        t.hline(0, 15, i, 'E'); t.vline(i, 0, 15, 'E')
    t.set(3, 3, 'e'); t.set(11, 12, 'e')
    f['floor_tiles'] = t
    ch = Img(T, T)
    for by in range(2):
        for bx in range(2):
            ch.rect(bx * 8, by * 8, 8, 8, 'c' if (bx + by) % 2 == 0 else 'k')
    f['floor_checker'] = ch
    cr = Img(T, T, 'R')
    speckle(cr, 'carpet', ['p', shade('R', 0.9)], 30)
    f['floor_carpet_rose'] = cr
    st = Img(T, T, 'x')
    for (x, y, w, h) in [(0, 0, 9, 7), (9, 0, 7, 9), (0, 7, 6, 9), (6, 9, 10, 7), (6, 7, 3, 2)]:
        st.frame(x, y, w, h, 's')
    f['floor_stone'] = st
    mt = Img(T, T, mix('h', 'c', 0.55))
    for i in range(0, 16, 4):
        mt.hline(0, 15, i, mix('g', 'c', 0.4)); mt.vline(i, 0, 15, mix('g', 'c', 0.4))
    f['floor_mint_tiles'] = mt
    return f


WALLS = {
    'cream': ('e', 'c', None),
    'mint': (mix('h', 'c', 0.5), mix('h', 'c', 0.75), None),
    'wood': ('t', 'T', 'planks'),
    'rose': ('R', 'p', None),
    'stripes': ('c', 'U', 'stripes'),
    'floral': (mix('e', 'c', 0.5), 'c', 'floral'),
    'brick': ('r', shade('r', 0.8), 'brick'),
    'sky': ('U', 'a', None),
}


def wall(style, part):
    base, light, pattern = WALLS[style]
    img = Img(T, T, base)
    if pattern == 'planks':
        for x in range(0, 16, 4):
            img.vline(x, 0, 15, 'b')
    elif pattern == 'stripes':
        for x in range(1, 16, 4):
            img.vline(x, 0, 15, light); img.vline(x + 1, 0, 15, light)
    elif pattern == 'floral':
        for (x, y) in [(3, 3), (11, 11), (11, 3), (3, 11)]:
            img.set(x, y, 'R'); img.set(x - 1, y, 'p'); img.set(x + 1, y, 'p'); img.set(x, y - 1, 'p'); img.set(x, y + 1, 'h')
    elif pattern == 'brick':
        for y in range(0, 16, 4):
            img.hline(0, 15, y, 'e')
            off = 0 if (y // 4) % 2 == 0 else 4
            for x in range(off, 16, 8):
                img.vline(x, y, y + 3, 'e')
    else:
        for y in range(2, 16, 5):
            for x in range((y * 3) % 6, 16, 6):
                img.set(x, y, light)
    if part == 'lower':
        img.rect(0, 11, 16, 5, 'b')
        img.hline(0, 15, 11, 'T')
        img.hline(0, 15, 12, 't')
        img.hline(0, 15, 15, 'B')
    return img


def sheet_tiles():
    t = {}
    v = Img(T, T, 'k')
    t['void'] = v
    for k in range(4):
        t['grass_%d' % k] = grass(k)
    for k in range(3):
        t['path_%d' % k] = path(k)
        t['cobble_%d' % k] = cobble(k)
        t['water_%d' % k] = water(k)
    t['hedge'] = hedge()
    t['soil_dry'] = soil(False)
    t['soil_wet'] = soil(True)
    t['fence_post'] = fence('post')
    t['fence_h'] = fence('h')
    t['fence_v'] = fence('v')
    t.update(floors())
    for s in WALLS:
        t['wall_%s_upper' % s] = wall(s, 'upper')
        t['wall_%s_lower' % s] = wall(s, 'lower')
    # small special tiles are drawn as letter grids
    for name, g in GRIDS.items():
        t[name] = grid(g)
    clover = grass(0)
    r = rng('clover')
    for _ in range(5):
        x, y = r.randrange(2, 13), r.randrange(2, 13)
        for dx, dy in [(0, 0), (1, 0), (0, 1), (1, 1)]:
            clover.set(x + dx, y + dy, 'h' if (dx + dy) % 2 else 'l')
    t['clover'] = clover
    sand = Img(T, T, 'Y')
    speckle(sand, 'sand', ['T', 'w', 'y'], 24)
    t['sand'] = sand
    dirt = Img(T, T, 'z')
    speckle(dirt, 'dirt', ['m', 'T', 'b'], 26)
    t['dirt'] = dirt
    fb = Img(T, T, 'm')
    speckle(fb, 'fbsoil', ['M', 'z'], 14)
    r = rng('flowerbed')
    for i, (x, y) in enumerate([(2, 2), (8, 3), (13, 2), (4, 8), (11, 8), (2, 13), (7, 12), (12, 13)]):
        col = ['R', 'y', 'v', 'p', 'w', 'o', 'R', 'y'][i]
        fb.set(x, y + 1, 'g'); fb.set(x - 1, y + 1, 'h')
        fb.set(x, y, col); fb.set(x + 1, y, col); fb.set(x, y - 1, col); fb.set(x - 1, y, col)
        fb.set(x, y, 'Y' if col != 'y' else 'o')
    t['flowerbed'] = fb
    gh = Img(T, T, mix('x', 'e', 0.6))
    for i in range(0, 16, 8):
        gh.hline(0, 15, i, mix('s', 'E', 0.5)); gh.vline(i, 0, 15, mix('s', 'E', 0.5))
    gh.set(4, 4, 'h'); gh.set(12, 11, 'h')
    t['gh_floor'] = gh
    return t


def build(out):
    tiles = sheet_tiles()
    names = list(tiles.keys())
    rows = (len(names) + COLS - 1) // COLS
    sheet = Img(COLS * T, rows * T)
    manifest = {}
    for i, n in enumerate(names):
        c, r = i % COLS, i // COLS
        sheet.blit(tiles[n], c * T, r * T)
        manifest[n] = [c, r]
    out.png('assets/tiles/tiles.png', sheet)
    out.text('assets/tiles/tiles.json', json.dumps({'tiles': manifest}, indent=1) + '\n')
    return tiles
