"""Furniture at its footprint (16 px a tile), seen from the front; side views for rotations."""
from pixel import Img, C, grid, load_grids, rng, shade, mix

GRIDS = load_grids('furniture')


def fin(img):
    return img.outline('#')


def box(img, x, y, w, h, top_h, col, top=None):
    """A cabinet-like block: a lighter top surface over a front face."""
    top = top or mix(col, 'w', 0.25)
    img.rect(x, y, w, h, col)
    img.rect(x, y, w, top_h, top)
    img.hline(x, x + w - 1, y + top_h, shade(col, 0.75))
    img.hline(x, x + w - 1, y + h - 1, shade(col, 0.7))


def legs(img, xs, y0, y1, col='B'):
    for x in xs:
        img.vline(x, y0, y1, col)


def drawer(img, x, y, w, h, col, knob='y'):
    img.frame(x, y, w, h, shade(col, 0.7))
    img.set(x + w // 2, y + h // 2, knob)


def bed(w, h, canopy=False, side=False):
    W, H = (h * 16, w * 16 + 4) if side else (w * 16, h * 16 + 4)
    extra = 12 if canopy else 0
    img = Img(W, H + extra)
    o = extra
    if not side:
        box(img, 0, o, W, 12, 3, 'b')  # headboard
        img.rect(2, o + 8, W - 4, H - 10, 'w')  # mattress
        img.rect(4, o + 10, W // 2 - 6, 8, 'W'); img.rect(W // 2 + 2, o + 10, W // 2 - 6, 8, 'W')  # pillows
        img.frame(4, o + 10, W // 2 - 6, 8, 'e'); img.frame(W // 2 + 2, o + 10, W // 2 - 6, 8, 'e')
        img.rect(2, o + 20, W - 4, H - 24, 'R')  # quilt
        for y in range(o + 24, o + H - 4, 6):
            img.hline(2, W - 3, y, 'p')
        img.hline(2, W - 3, o + 20, 'p')
        img.rect(0, o + H - 4, W, 4, 'B')
        if canopy:
            for x in (0, W - 3):
                img.rect(x, 0, 3, H + extra, 't')
            img.rect(0, 0, W, 4, 'v')
            for x in range(0, W, 4):
                img.set(x + 1, 4, 'v'); img.set(x + 2, 5, 'v')
    else:
        # pillow end at the left 16 px, so the quilt copy from column 16 on covers the sleepers
        img.rect(0, o, 5, H, 'b'); img.vline(0, o, o + H - 1, 'B')
        img.rect(4, o + 6, W - 4, H - 8, 'w')
        img.rect(6, o + 8, 9, H - 14, 'W'); img.frame(6, o + 8, 9, H - 14, 'e')
        img.rect(16, o + 6, W - 17, H - 9, 'R')
        for x in range(20, W - 2, 6):
            img.vline(x, o + 6, o + H - 4, 'p')
        img.rect(4, o + H - 4, W - 4, 4, 'B')
        img.rect(W - 3, o + 2, 3, H - 2, 'b')
        if canopy:
            for x in (0, W - 3):
                img.rect(x, 0, 3, H + extra, 't')
            img.rect(0, 0, W, 4, 'v')
    return fin(img)


def chair(side=False, arm=False):
    img = Img(16, 24)
    col = 'R' if arm else 't'
    if not side:
        if arm:
            img.rect(2, 4, 12, 12, col); img.rect(3, 5, 10, 8, 'p')
            img.rect(1, 11, 3, 9, shade(C(col), 0.85)); img.rect(12, 11, 3, 9, shade(C(col), 0.85))
            img.rect(3, 14, 10, 6, col); img.hline(3, 12, 14, 'p')
            legs(img, [2, 13], 20, 22)
        else:
            img.rect(3, 3, 10, 10, col); img.rect(4, 4, 8, 2, 'T'); img.rect(4, 8, 8, 1, 'b')
            box(img, 2, 13, 12, 4, 2, col)
            legs(img, [3, 12], 17, 22, 'b')
    else:
        if arm:
            img.rect(9, 4, 5, 16, col)
            img.rect(2, 12, 11, 8, col); img.hline(2, 12, 12, 'p'); img.rect(2, 10, 4, 4, shade(C(col), 0.85))
            legs(img, [3, 12], 20, 22)
        else:
            img.rect(10, 3, 3, 14, col); img.vline(11, 4, 15, 'T')
            box(img, 3, 13, 10, 4, 2, col)
            legs(img, [4, 11], 17, 22, 'b')
    return fin(img)


def sofa(side=False):
    if not side:
        img = Img(48, 24)
        img.rect(2, 3, 44, 12, 'P'); img.rect(3, 4, 42, 3, mix('P', 'w', 0.3))
        for x in (4, 18, 32):
            img.rect(x, 12, 12, 7, mix('P', 'w', 0.15)); img.hline(x, x + 11, 12, mix('P', 'w', 0.35))
        img.rect(0, 8, 4, 12, shade('P', 0.85)); img.rect(44, 8, 4, 12, shade('P', 0.85))
        legs(img, [2, 45], 20, 22, 'B')
    else:
        img = Img(16, 52)
        img.rect(9, 2, 5, 46, 'P'); img.vline(10, 3, 46, mix('P', 'w', 0.3))
        img.rect(2, 4, 9, 44, mix('P', 'w', 0.15))
        for y in (18, 33):
            img.hline(2, 9, y, 'P')
        img.rect(1, 0, 13, 5, shade('P', 0.85)); img.rect(1, 46, 13, 4, shade('P', 0.85))
        legs(img, [2, 13], 50, 51, 'B')
    return fin(img)


def table(W, H, top_h, col='t', cloth=None, side=False):
    img = Img(W, H)
    top = H - 6
    img.rect(1, 0, W - 2, top, col)
    if side:
        for x in range(4, W - 2, 5):
            img.vline(x, 1, top - 2, shade(C(col), 0.9))
    else:
        for y in range(3, top - 2, 5):
            img.hline(2, W - 3, y, shade(C(col), 0.9))
    img.rect(1, top - 2, W - 2, 3, shade(C(col), 0.75))
    if cloth:
        img.rect(W // 2 - 6, 2, 12, top - 6, cloth); img.frame(W // 2 - 6, 2, 12, top - 6, 'w')
    legs(img, [2, 3, W - 4, W - 3], top + 1, H - 1, 'b')
    return fin(img)


def shelf(W, H, col='b', books=True):
    img = Img(W, H)
    box(img, 0, 0, W, H, 3, col)
    r = rng('books%d' % W)
    for sy in range(5, H - 4, 9):
        img.rect(2, sy, W - 4, 7, shade(C(col), 0.6))
        if books:
            x = 2
            while x < W - 4:
                bw = r.choice([2, 2, 3])
                bh = r.choice([5, 6, 7])
                img.rect(x, sy + 7 - bh, bw, bh, r.choice(['r', 'U', 'y', 'g', 'v', 'R', 'c']))
                x += bw + (1 if r.random() < 0.3 else 0)
        img.hline(1, W - 2, sy + 7, mix(col, 'w', 0.2))
    return fin(img)


def plant(W, H, leaf='g', pot='o', tall=False, fern=False):
    img = Img(W, H)
    px = W // 2
    img.rect(px - 4, H - 8, 8, 7, pot); img.hline(px - 5, px + 4, H - 8, shade(C(pot), 1.15)); img.hline(px - 4, px + 3, H - 2, shade(C(pot), 0.75))
    r = rng('plant%d%d%s' % (W, H, fern))
    top = 2
    if fern:
        for a in range(7):
            x1 = px + (a - 3) * 2
            img.line(px, H - 8, x1, top + abs(a - 3) * 2, leaf)
            img.set(x1 - 1, top + abs(a - 3) * 2 + 1, 'h')
    else:
        for _ in range(7):
            img.ellipse(px + r.uniform(-4, 4), r.uniform(top + 3, H - 10), 3, 2.5, leaf)
        for _ in range(4):
            img.ellipse(px + r.uniform(-3, 3), r.uniform(top + 3, H - 12), 1.5, 1.2, 'h')
    return fin(img)


def lamp(W, H, floor=True):
    img = Img(W, H)
    cx = W // 2
    img.rect(cx - 5, 1, 10, 7, 'Y'); img.hline(cx - 6, cx + 5, 7, 'y'); img.hline(cx - 4, cx + 3, 1, 'w')
    if floor:
        img.vline(cx, 8, H - 3, 'B'); img.rect(cx - 3, H - 3, 6, 2, 'B')
    else:
        img.vline(cx, 8, 10, 'B')
        box(img, 2, 11, W - 4, H - 12, 2, 't')
        drawer(img, 4, 15, W - 8, 4, 't')
    return fin(img)


def stove():
    img = Img(32, 28)
    box(img, 0, 4, 32, 24, 4, 'x', 'S')
    for x in (5, 15):
        img.ellipse(x + 2, 6, 3, 1.5, 'k')
    img.rect(24, 4, 6, 4, 'S'); img.set(25, 5, 'r'); img.set(28, 5, 'r')
    img.rect(4, 11, 24, 12, 'S'); img.rect(6, 13, 20, 8, 'k'); img.rect(8, 15, 16, 4, shade('o', 0.6))
    img.hline(6, 25, 11, 'x'); img.rect(13, 10, 6, 1, 'y')
    img.rect(3, 0, 4, 4, 'S'); img.set(4, 1, 'x')  # a kettle
    return fin(img)


def counter():
    img = Img(32, 24)
    box(img, 0, 0, 32, 24, 5, mix('h', 'c', 0.4), 'x')
    for x in (2, 17):
        img.frame(x, 8, 13, 13, shade(mix('h', 'c', 0.4), 0.75)); img.set(x + 11, 14, 'y')
    img.rect(22, 1, 5, 3, 'w'); img.set(8, 1, 'r'); img.set(9, 1, 'o')
    return fin(img)


def fridge():
    img = Img(16, 36)
    box(img, 1, 0, 14, 36, 3, 'w', 'W')
    img.hline(1, 14, 14, 'e')
    img.vline(12, 6, 12, 'S'); img.vline(12, 17, 24, 'S')
    img.set(4, 7, 'R'); img.set(6, 8, 'U')
    return fin(img)


def sink():
    img = Img(16, 24)
    box(img, 0, 4, 16, 20, 5, 'c', 'x')
    img.rect(3, 5, 10, 3, 'U'); img.vline(8, 0, 4, 'S'); img.hline(8, 10, 0, 'S')
    img.frame(2, 11, 12, 11, 'E'); img.set(11, 16, 'y')
    return fin(img)


def fireplace():
    img = Img(32, 32)
    img.rect(0, 0, 32, 32, 'r')
    for y in range(0, 32, 4):
        img.hline(0, 31, y, shade('r', 0.8))
        for x in range(((y // 4) % 2) * 4, 32, 8):
            img.vline(x, y, y + 3, shade('r', 0.8))
    img.rect(0, 0, 32, 4, 'b'); img.hline(0, 31, 0, 't')
    img.rect(7, 12, 18, 20, 'k')
    img.ellipse(16, 27, 6, 4, 'o'); img.ellipse(16, 28, 4, 3, 'Y'); img.set(14, 22, 'y'); img.set(18, 21, 'o')
    img.rect(8, 29, 16, 2, 'B')
    return fin(img)


def piano():
    img = Img(32, 32)
    box(img, 0, 0, 32, 26, 4, 'k', 'i')
    img.rect(2, 12, 28, 5, 'W')
    for x in range(3, 30, 3):
        img.vline(x, 12, 16, 'e')
        if x % 2:
            img.rect(x + 1, 12, 1, 3, 'k')
    legs(img, [3, 28], 26, 31, 'k')
    img.rect(12, 3, 8, 6, 'w'); img.set(14, 5, 'i'); img.set(17, 6, 'i')
    return fin(img)


def winter_tree():
    img = Img(16, 36)
    for i in range(4):
        y = 3 + i * 7
        rw = 2 + i * 1.6
        img.ellipse(8, y + 5, rw + 1.5, 4, 'G'); img.ellipse(8, y + 4, rw, 3, 'j')
    img.rect(6, 31, 4, 4, 'r'); img.hline(5, 10, 31, 'q')
    img.set(8, 1, 'Y'); img.set(7, 2, 'Y'); img.set(9, 2, 'Y'); img.set(8, 2, 'y')
    for (x, y, c) in [(6, 10, 'r'), (10, 14, 'y'), (5, 19, 'U'), (9, 22, 'r'), (11, 27, 'y'), (4, 27, 'p')]:
        img.set(x, y, c)
    return fin(img)


def rug(W, H, kind):
    img = Img(W, H)
    if kind == 'round':
        img.ellipse(W / 2, H / 2, W / 2 - 1, H / 2 - 1, 'U'); img.ellipse(W / 2, H / 2, W / 2 - 4, H / 2 - 4, 'a')
        img.ellipse(W / 2, H / 2, W / 2 - 8, H / 2 - 8, 'U')
    elif kind == 'heart':
        for y in range(H):
            for x in range(W):
                u = (x + 0.5 - W / 2) / (W / 2 - 1) * 1.2
                v = 1.15 - (y + 0.5) / (H - 1) * 2.45
                if (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0:
                    img.set(x, y, 'R')
        inner = img.copy()
        for y in range(H):
            for x in range(W):
                if img.get(x, y) is not None and all(img.get(x + dx, y + dy) is not None for dx, dy in [(2, 0), (-2, 0), (0, 2), (0, -2)]):
                    inner.put(x, y, 'p')
        img = inner
    else:
        img.rect(1, 1, W - 2, H - 2, 'y'); img.frame(3, 3, W - 6, H - 6, 'O')
        long_x = W > H
        for i in range(6, (W if long_x else H) - 6, 6):
            if long_x:
                img.vline(i, 6, H - 7, 'o')
            else:
                img.hline(6, W - 7, i, 'o')
        for i in range(1, (H if long_x else W) - 1, 2):
            if long_x:
                img.set(0, i, 'w'); img.set(W - 1, i, 'w')
            else:
                img.set(i, 0, 'w'); img.set(i, H - 1, 'w')
        return img
    return img.outline(shade('k', 1.0))


def painting(W, H, kind):
    img = Img(W, H)
    img.rect(0, 0, W, H, 'y'); img.frame(0, 0, W, H, 'O')
    if kind == 'meadow':
        img.rect(2, 2, W - 4, H - 4, 'U'); img.rect(2, H // 2 + 1, W - 4, H // 2 - 3, 'h')
        img.ellipse(W - 8, 5, 2, 2, 'Y'); img.ellipse(10, H // 2 + 1, 6, 3, 'g')
        for x in range(4, W - 4, 4):
            img.set(x, H - 4, 'R')
    else:
        img.rect(2, 2, W - 4, H - 4, 'e'); img.ellipse(W / 2, 8, 3, 3.5, 'f'); img.rect(4, 12, W - 8, H - 14, 'P')
        img.hline(5, 10, 5, 'B'); img.set(6, 8, 'i'); img.set(9, 8, 'i')
    return fin(img)


def build(out, data):
    """Writes every file the furniture art manifest names; answers id -> rotation-0 picture."""
    F = data['furniture']
    pics = {
        'bed_double': (bed(2, 3), bed(2, 3, side=True)),
        'bed_canopy': (bed(2, 3, True), bed(2, 3, True, True)),
        'nightstand': (fin(_nightstand()), None),
        'wardrobe': (fin(_wardrobe()), None),
        'dresser': (fin(_dresser()), None),
        'desk': (fin(_desk()), None),
        'wooden_chair': (chair(), chair(True)),
        'armchair': (chair(arm=True), chair(True, True)),
        'sofa': (sofa(), sofa(True)),
        'dining_table': (table(32, 36, 4, 't', 'w'), table(32, 36, 4, 't', 'w', side=True)),
        'coffee_table': (table(32, 18, 3, 'b'), table(16, 34, 3, 'b', side=True)),
        'bookshelf': (shelf(32, 40), None),
        'floor_lamp': (lamp(16, 32), None),
        'table_lamp': (lamp(16, 24, False), None),
        'potted_plant': (plant(16, 24), None),
        'fern': (plant(16, 22, 'j', 'E', fern=True), None),
        'stove': (stove(), None),
        'kitchen_counter': (counter(), None),
        'fridge': (fridge(), None),
        'sink': (sink(), None),
        'fireplace': (fireplace(), None),
        'piano': (piano(), None),
        'winter_tree': (winter_tree(), None),
        'rug_round': (rug(32, 32, 'round'), None),
        'rug_long': (rug(48, 32, 'long'), rug(32, 48, 'long')),
        'rug_heart': (rug(32, 32, 'heart'), None),
        'painting_meadow': (painting(32, 18, 'meadow'), None),
        'painting_portrait': (painting(16, 20, 'portrait'), None),
        'picnic_table': (table(32, 36, 4, 't', 'R'), None),
    }
    for name, g in GRIDS.items():
        if name.endswith('_side'):
            continue
        side = GRIDS.get(name + '_side')
        pics[name] = (fin(grid(g)), fin(grid(side)) if side else None)
    pics['planter_box'] = (_planter(False), _planter(True))
    pics['picnic_blanket'] = (_blanket(), None)
    pics['swing_bench'] = (fin(_swing()), None)
    pics['flower_arch'] = (fin(_arch()), None)
    pics['hammock'] = (fin(_hammock()), None)
    art = data['furniture_art']
    done = {}
    for fid in F:
        if fid not in pics:
            raise KeyError('no drawing for furniture ' + fid)
        p0, p1 = pics[fid]
        entry = art.get(fid, {})
        out.png(entry.get('file') or 'assets/furniture/%s.png' % fid, p0)
        if entry.get('r1'):
            out.png(entry['r1'], p1 if p1 is not None else p0)
        done[fid] = p0
    return done


def _nightstand():
    img = Img(16, 20)
    box(img, 1, 4, 14, 16, 3, 't')
    drawer(img, 3, 9, 10, 4, 't'); drawer(img, 3, 14, 10, 4, 't')
    img.rect(5, 0, 5, 4, 'w'); img.set(7, 0, 'Y')
    return img


def _wardrobe():
    img = Img(32, 40)
    box(img, 0, 0, 32, 40, 3, 'b')
    img.frame(2, 5, 13, 31, shade('b', 0.7)); img.frame(17, 5, 13, 31, shade('b', 0.7))
    img.set(13, 20, 'y'); img.set(18, 20, 'y')
    img.rect(0, 37, 32, 3, 'B')
    return img


def _dresser():
    img = Img(32, 24)
    box(img, 0, 4, 32, 20, 3, 't')
    for y in (9, 15):
        drawer(img, 2, y, 13, 5, 't'); drawer(img, 17, y, 13, 5, 't')
    img.rect(4, 0, 6, 4, 'U'); img.rect(22, 1, 4, 3, 'p')
    return img


def _desk():
    img = Img(32, 24)
    img.rect(0, 4, 32, 6, 't'); img.hline(0, 31, 9, 'b')
    box(img, 20, 10, 11, 14, 1, 't'); drawer(img, 21, 12, 9, 5, 't'); drawer(img, 21, 18, 9, 5, 't')
    legs(img, [1, 2], 10, 23, 'b')
    img.rect(4, 1, 8, 4, 'w'); img.hline(5, 10, 2, 'n'); img.rect(15, 0, 2, 4, 'r'); img.set(16, 0, 'y')
    return img


def _planter(side):
    W, H = (16, 34) if side else (32, 20)
    img = Img(W, H)
    box(img, 0, 6, W, H - 6, 3, 'b')
    img.rect(1, 6, W - 2, 3, 'M')
    r = rng('planter%d' % side)
    for i in range(2, W - 2, 3):
        for j in range(0, max(1, (H - 20) // 4 + 1)):
            y = 4 + j * 4 if side else 4
            img.vline(i, y, y + 2, 'g'); img.set(i, y - 1, r.choice(['R', 'y', 'v', 'p']))
    return fin(img)


def _blanket():
    img = Img(32, 32)
    for y in range(1, 31):
        for x in range(1, 31):
            a, b = (x // 5) % 2, (y // 5) % 2
            img.set(x, y, 'r' if a and b else ('w' if not a and not b else 'R'))
    return img.outline('q')


def _swing():
    img = Img(32, 32)
    img.rect(1, 0, 30, 3, 'b'); img.hline(1, 30, 0, 't')
    img.vline(1, 0, 31, 'b'); img.vline(30, 0, 31, 'b')
    img.vline(7, 3, 16, 'e'); img.vline(24, 3, 16, 'e')
    img.rect(5, 10, 22, 6, 'T'); img.hline(5, 26, 12, 't')
    img.rect(5, 16, 22, 4, 't'); img.hline(5, 26, 19, 'b')
    img.rect(9, 12, 5, 4, 'R'); img.rect(18, 12, 5, 4, 'U')
    return img


def _arch():
    img = Img(32, 40)
    for x in (3, 27):
        img.rect(x, 8, 3, 32, 'w'); img.vline(x, 8, 39, 'e')
    for i in range(32):
        import math
        ang = math.pi * i / 31
        x, y = 16 - math.cos(ang) * 12, 12 - math.sin(ang) * 10
        img.ellipse(x, y, 2, 2, 'w')
    r = rng('arch')
    for _ in range(40):
        import math
        ang = r.uniform(0, math.pi)
        side = r.random()
        if side < 0.5:
            x, y = 16 - math.cos(ang) * 12, 12 - math.sin(ang) * 10
        else:
            x, y = r.choice([4, 28]) + r.uniform(-2, 2), r.uniform(12, 38)
        img.set(int(x), int(y), r.choice(['g', 'h', 'g']))
        if r.random() < 0.35:
            img.set(int(x) + 1, int(y), r.choice(['R', 'p', 'y', 'v']))
    return img


def _hammock():
    img = Img(32, 28)
    for x in (1, 29):
        img.rect(x, 0, 2, 28, 'b')
    for x in range(3, 29):
        import math
        y = int(10 + math.sin((x - 3) / 25 * math.pi) * 8)
        img.vline(x, y, y + 3, 'R' if (x // 3) % 2 else 'w')
    img.line(3, 4, 6, 10, 'e'); img.line(28, 4, 25, 10, 'e')
    return img
