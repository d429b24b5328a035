"""Animal strips (one row of frames, facing right) and the animal art manifest."""
import json

from pixel import Img, C, shade, mix

# frame order shared by the animals: idle a, idle b, walk a-d, peck a-b, sleep, run a-b
ANIMS = {
    'idle': [0, 1], 'walk': [2, 3, 4, 5], 'peck': [6, 7], 'sleep': [8], 'run': [9, 10],
}
POSES = [
    {}, {'breath': 1},
    {'leg': 1}, {'leg': 0, 'bob': 1}, {'leg': -1}, {'leg': 0, 'bob': 1},
    {'down': 1}, {'down': 2},
    {'sleep': 1},
    {'leg': 2, 'stretch': 1}, {'leg': -2, 'bob': 1},
]


def legs4(img, xs, y0, y1, leg, col):
    for i, x in enumerate(xs):
        off = leg if i % 2 == 0 else -leg
        img.line(x, y0, x + off, y1, col)
        img.set(x + off, y1, shade(col, 0.8))


def chicken(p):
    img = Img(16, 16)
    b = p.get('bob', 0) + (1 if p.get('sleep') else 0)
    down = p.get('down', 0)
    if not p.get('sleep'):
        leg = p.get('leg', 0)
        img.line(7, 12, 7 + leg, 14, 'o'); img.line(9, 12, 9 - leg, 14, 'o')
        img.hline(6 + leg, 7 + leg, 14, 'o'); img.hline(9 - leg, 10 - leg, 14, 'o')
    img.ellipse(8, 9 + b, 5, 3.6 + (0.3 if p.get('breath') else 0), 'w')
    img.ellipse(3.5, 7 + b, 2, 2.5, 'W')  # tail
    img.ellipse(7, 10 + b, 3, 1.5, 'e')   # wing
    hx, hy = 11 + (1 if down else 0), 5 + b + down * 3
    if p.get('sleep'):
        hx, hy = 10, 7 + b
    img.ellipse(hx, hy, 2.2, 2.2, 'W')
    img.set(hx, hy - 2, 'r'); img.set(hx + 1, hy - 2, 'r'); img.set(hx - 1, hy - 2, 'r')
    if not p.get('sleep'):
        img.set(hx + 2, hy, 'y'); img.set(hx + 3, hy, 'y' if down < 2 else 'o')
        img.set(hx + 1, hy - 1, '#'); img.set(hx + 1, hy + 1, 'r')
    else:
        img.set(hx + 1, hy, 'k')
    return img.outline('#')


def cow(p):
    img = Img(32, 32)
    b = p.get('bob', 0)
    sleep = p.get('sleep')
    leg = p.get('leg', 0)
    y0 = 17 + b + (4 if sleep else 0)
    if not sleep:
        legs4(img, [9, 12, 21, 24], y0 + 6, 29, leg, 'w')
        for x in [9, 12, 21, 24]:
            img.set(x + (leg if x in (9, 21) else -leg), 29, 'k')
    img.ellipse(16, y0 + 2, 10, 6.5 + (0.4 if p.get('breath') else 0), 'w')
    for (x, y, r) in [(12, y0, 3), (19, y0 + 3, 2.5), (22, y0 - 1, 2)]:
        img.ellipse(x, y, r, r * 0.8, 'i')
    img.ellipse(16, y0 + 7, 3, 1.5, 'p')  # udder
    img.line(6, y0 - 1, 4, y0 + 5, 'w'); img.set(4, y0 + 6, 'i')  # tail
    down = p.get('down', 0)
    hx, hy = 26, y0 - 4 + down * 3 + (3 if sleep else 0)
    img.ellipse(hx, hy, 4, 4, 'w')
    img.ellipse(hx + 2, hy + 2.5, 2.5, 1.8, 'p')
    img.set(hx - 2, hy - 4, 'e'); img.set(hx + 2, hy - 4, 'e'); img.set(hx - 3, hy - 3, 'e')
    img.set(hx - 4, hy - 1, 'i'); img.set(hx - 5, hy - 1, 'i')
    img.set(hx + 1, hy - 1, 'k' if sleep else '#')
    if sleep:
        img.set(hx, hy - 1, 'k')
    return img.outline('#')


def sheep(p):
    img = Img(24, 24)
    b = p.get('bob', 0)
    sleep = p.get('sleep')
    leg = p.get('leg', 0)
    y0 = 13 + b + (3 if sleep else 0)
    if not sleep:
        legs4(img, [7, 9, 15, 17], y0 + 4, 21, leg, 'k')
    for (x, y) in [(7, y0), (11, y0 - 2), (15, y0 - 1), (9, y0 + 3), (14, y0 + 3), (18, y0 + 1), (5, y0 + 2)]:
        img.ellipse(x, y, 3.4, 3.2, 'w')
    for (x, y) in [(10, y0 - 2), (14, y0), (7, y0 + 1)]:
        img.set(x, y, 'W'); img.set(x + 1, y, 'W')
    down = p.get('down', 0)
    hx, hy = 19, y0 - 3 + down * 2 + (2 if sleep else 0)
    img.ellipse(hx + 0.5, hy, 2.6, 3, 'k')
    img.ellipse(hx - 0.5, hy - 2, 2, 1.5, 'w')
    img.set(hx - 2, hy - 1, 'k'); img.set(hx - 3, hy, 'k')
    img.set(hx + 1, hy, 'w' if not sleep else 'n')
    return img.outline('#')


def fish(p):
    img = Img(16, 16)
    wig = p.get('leg', 0)
    img.ellipse(8, 8, 5, 3, 'o')
    img.ellipse(6, 7, 2, 1.5, 'w'); img.ellipse(10, 9, 1.5, 1, 'w')
    tail = 2 + (wig if wig else 0) // 1
    img.line(3, 8, 1, 6 + (wig > 0), 'o'); img.line(3, 8, 1, 10 - (wig < 0), 'o'); img.vline(1, 6, 10, 'O')
    img.set(11, 7, '#' if not p.get('sleep') else 'O')
    img.set(8, 5, 'O'); img.set(8, 11, 'O')
    return img.outline(shade('d', 0.9))


def dog(p):
    img = Img(24, 24)
    b = p.get('bob', 0)
    sleep = p.get('sleep')
    leg = p.get('leg', 0)
    st = p.get('stretch', 0)
    y0 = 14 + b + (4 if sleep else 0)
    if not sleep:
        legs4(img, [7, 9, 15, 17], y0 + 3, 21, leg, 'b')
    img.ellipse(12, y0 + 1, 6.5 + st, 3.6 + (0.3 if p.get('breath') else 0), 'b')
    img.ellipse(12, y0 + 2.5, 4.5, 1.5, 'T')
    img.line(5, y0, 3, y0 - 3 + (1 if sleep else 0), 'b'); img.set(3, y0 - 4 + (1 if sleep else 0), 'T')  # tail
    down = p.get('down', 0)
    hx, hy = 18 + st, y0 - 4 + down * 2 + (3 if sleep else 0)
    img.ellipse(hx, hy, 3.3, 3, 'b')
    img.ellipse(hx + 3, hy + 1, 2, 1.4, 'T'); img.set(hx + 4, hy, '#')
    img.rect(hx - 3, hy - 2, 2, 4, 'B')  # ear
    img.set(hx + 1, hy - 1, '#' if not sleep else 'B')
    img.set(hx - 1, hy + 2, 'r')  # collar
    img.set(hx, hy + 2, 'r')
    return img.outline('#')


def cat(p):
    img = Img(16, 16)
    b = p.get('bob', 0)
    sleep = p.get('sleep')
    leg = p.get('leg', 0)
    st = p.get('stretch', 0)
    y0 = 10 + b + (2 if sleep else 0)
    if not sleep:
        legs4(img, [5, 6, 10, 11], y0 + 2, 14, min(1, max(-1, leg)), 'o')
    img.ellipse(8, y0, 4.5 + st, 2.6, 'o')
    for x in (6, 9):
        img.vline(x, y0 - 2, y0, 'O')
    img.line(3, y0, 1, y0 - 4 + (2 if sleep else 0), 'o'); img.set(1, y0 - 5 + (2 if sleep else 0), 'O')
    down = p.get('down', 0)
    hx, hy = 12 + st, y0 - 3 + down + (2 if sleep else 0)
    img.ellipse(hx, hy, 2.6, 2.4, 'o')
    img.set(hx - 2, hy - 3, 'o'); img.set(hx + 1, hy - 3, 'o'); img.set(hx - 2, hy - 2, 'o'); img.set(hx + 1, hy - 2, 'o')
    img.set(hx + 1, hy - 1 + 1, '#' if not sleep else 'O'); img.set(hx + 2, hy + 1, 'p')
    img.set(hx - 1, hy + 1, 'w')
    return img.outline('#')


def fox(p):
    img = Img(24, 16)
    b = p.get('bob', 0)
    leg = p.get('leg', 0)
    y0 = 8 + b
    legs4(img, [8, 10, 15, 17], y0 + 3, 14, leg, 'k')
    img.ellipse(12, y0 + 1, 6, 3, 'o')
    img.ellipse(12, y0 + 2.5, 4, 1.2, 'w')
    img.ellipse(4, y0 - 1, 3.5, 2.2, 'o'); img.ellipse(1.8, y0 - 1.5, 1.6, 1.4, 'w')  # bushy tail
    hx, hy = 19, y0 - 2
    img.ellipse(hx, hy, 2.8, 2.4, 'o')
    img.line(hx + 2, hy + 1, hx + 4, hy + 1, 'o'); img.set(hx + 4, hy + 1, '#')
    img.set(hx - 1, hy - 3, 'o'); img.set(hx + 1, hy - 3, 'o'); img.set(hx - 1, hy - 4, 'O'); img.set(hx + 1, hy - 4, 'O')
    img.set(hx + 1, hy - 1, '#'); img.set(hx, hy + 1, 'w')
    return img.outline('#')


def butterfly(k):
    img = Img(8, 8)
    if k == 0:
        img.ellipse(2.5, 3, 2.2, 2.2, 'R'); img.ellipse(5.5, 3, 2.2, 2.2, 'R')
        img.ellipse(2.8, 5.5, 1.5, 1.3, 'p'); img.ellipse(5.2, 5.5, 1.5, 1.3, 'p')
        img.set(2, 3, 'Y'); img.set(5, 3, 'Y')
    else:
        img.ellipse(3.2, 3, 1.2, 2.5, 'R'); img.ellipse(4.8, 3, 1.2, 2.5, 'R')
    img.vline(4, 2, 6, 'k'); img.set(3, 1, 'k'); img.set(5, 1, 'k')
    return img


SPECIES = {'chicken': (chicken, 16, 16), 'cow': (cow, 32, 32), 'sheep': (sheep, 24, 24),
           'fish': (fish, 16, 16), 'dog': (dog, 24, 24), 'cat': (cat, 16, 16)}


def strip(frames):
    w, h = frames[0].w, frames[0].h
    img = Img(w * len(frames), h)
    for i, f in enumerate(frames):
        img.blit(f, i * w, 0)
    return img


def build(out, data):
    manifest = {}
    icons = {}
    for sp, (fn, w, h) in SPECIES.items():
        frames = [fn(p) for p in POSES]
        out.png('assets/animals/%s.png' % sp, strip(frames))
        anims = dict(ANIMS)
        if sp == 'fish':
            anims = {'idle': [0, 1], 'walk': [2, 3, 4, 5], 'peck': [0, 1], 'sleep': [8], 'run': [2, 4]}
        manifest[sp] = {'file': 'assets/animals/%s.png' % sp, 'frame_w': w, 'frame_h': h, 'animations': anims}
        icons[sp] = frames[0]
    for sp in data['animals']:
        if sp not in manifest:
            raise KeyError('no drawing for species ' + sp)
    fox_frames = [fox(p) for p in [{'leg': 1}, {'bob': 1}, {'leg': -1}, {'bob': 1}, {}, {'bob': 1}]]
    out.png('assets/animals/fox.png', strip(fox_frames))
    manifest['fox'] = {'file': 'assets/animals/fox.png', 'frame_w': 24, 'frame_h': 16,
                       'animations': {'walk': [0, 1, 2, 3], 'idle': [4, 5], 'run': [0, 2]}}
    out.png('assets/animals/butterfly.png', strip([butterfly(0), butterfly(1)]))
    manifest['butterfly'] = {'file': 'assets/animals/butterfly.png', 'frame_w': 8, 'frame_h': 8,
                             'animations': {'idle': [0, 1]}}
    out.text('assets/animals/animals.json', json.dumps(manifest, indent=1) + '\n')
    from items import fit16
    for sp, img in icons.items():
        out.png('assets/sprites/items/animal_%s.png' % sp, fit16(img))
