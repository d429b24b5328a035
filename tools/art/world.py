"""Structures, boards, decor, obstacles, spots, crops and world effects."""
import math

from pixel import Img, C, grid, load_grids, rng, shade, mix

GRIDS = load_grids('world')


def outlined(img):
    return img.outline('#')


# ---- buildings -------------------------------------------------------------------------

def roof(img, x, y, w, h, col, trim='w'):
    """A pitched roof seen from the front: rows of shingles narrowing to a ridge."""
    dark = shade(col, 0.8)
    for i in range(h):
        inset = max(0, (h - 1 - i) * 2 - (h - 1)) if False else (h - 1 - i)
        x0, x1 = x + inset, x + w - 1 - inset
        img.hline(x0, x1, y + i, col)
        if i % 3 == 2:
            img.hline(x0, x1, y + i, dark)
            for sx in range(x0 + (i // 3) % 2 * 2, x1, 4):
                img.set(sx, y + i - 1, dark)
    img.hline(x, x + w - 1, y + h - 1, shade(col, 0.65))
    img.hline(x - 1, x + w, y + h, trim)


def flat_roof(img, x, y, w, h, col):
    dark = shade(col, 0.8)
    img.rect(x, y, w, h, col)
    for i in range(2, h, 3):
        img.hline(x, x + w - 1, y + i, dark)
        for sx in range(x + (i // 3) % 2 * 3, x + w, 6):
            img.set(sx, y + i - 1, dark)
    img.hline(x, x + w - 1, y + h - 1, shade(col, 0.6))


def wall_planks(img, x, y, w, h, col):
    img.rect(x, y, w, h, col)
    for yy in range(y + 3, y + h, 4):
        img.hline(x, x + w - 1, yy, shade(col, 0.85))


def wall_bricks(img, x, y, w, h, col):
    img.rect(x, y, w, h, col)
    for yy in range(y, y + h, 4):
        img.hline(x, x + w - 1, yy, shade(col, 0.82))
        off = 0 if ((yy - y) // 4) % 2 == 0 else 4
        for xx in range(x + off, x + w, 8):
            img.vline(xx, yy, min(yy + 3, y + h - 1), shade(col, 0.82))


def window(img, x, y, w=10, h=9, frame='w', lit=False, box=None):
    img.rect(x, y, w, h, frame)
    glass = 'Y' if lit else 'U'
    img.rect(x + 1, y + 1, w - 2, h - 2, glass)
    img.vline(x + w // 2, y + 1, y + h - 2, frame)
    img.hline(x + 1, x + w - 2, y + h // 2, frame)
    img.set(x + 2, y + 2, 'a' if not lit else 'w')
    img.frame(x - 1, y - 1, w + 2, h + 2, '#')
    if box:
        img.rect(x - 1, y + h + 1, w + 2, 3, 'b')
        for i in range(0, w + 2, 2):
            img.set(x - 1 + i, y + h, box[(i // 2) % len(box)])
            img.set(x + i, y + h, 'g')


def door(img, x, y, w=12, h=18, col='b', knob='y', arch=True):
    img.rect(x, y, w, h, col)
    img.rect(x + 2, y + 2, w - 4, h - 4, shade(col, 0.85))
    img.vline(x + w // 2, y + 1, y + h - 1, shade(col, 0.7))
    img.set(x + w - 3, y + h // 2 + 1, knob)
    img.frame(x - 1, y - 1, w + 2, h + 1, '#')
    if arch:
        img.put(x - 1, y - 1, None); img.put(x + w, y - 1, None)
        img.set(x, y, '#'); img.set(x + w - 1, y, '#')


def awning(img, x, y, w, a, b, h=6):
    for xx in range(w):
        col = a if (xx // 4) % 2 == 0 else b
        img.vline(x + xx, y, y + h - 2, col)
        if xx % 4 in (1, 2):
            img.set(x + xx, y + h - 1, col)
    img.hline(x, x + w - 1, y, shade(C(a), 0.8))


def sign(img, x, y, w, h, col='t', text_col='B', pattern=None):
    img.rect(x, y, w, h, col)
    img.frame(x, y, w, h, 'B')
    if pattern:
        g = grid(pattern)
        img.blit(g, x + (w - g.w) // 2, y + (h - g.h) // 2)
    else:
        for i in range(x + 3, x + w - 3, 2):
            img.set(i, y + h // 2, text_col)


def chimney(img, x, y, h=8):
    img.rect(x, y, 6, h, 'r')
    wall_bricks(img, x, y, 6, h, 'r')
    img.rect(x - 1, y - 2, 8, 2, 'S')


def ground_shadow(img, w):
    for x in range(2, w - 2):
        img.set(x, img.h - 1, (0x3b, 0x2a, 0x33, 90))


def house(variant=''):
    tall = 'tall' in variant
    balcony = 'balcony' in variant
    W = 112
    H = 96 if tall else 80
    img = Img(W, H)
    wall_top = 34 if not tall else 34
    story = 30
    body_h = H - wall_top
    # walls
    wall_planks(img, 6, wall_top, W - 12, body_h - 1, 'c')
    img.rect(6, H - 6, W - 12, 5, 'E')  # stone footing
    for xx in range(6, W - 6, 6):
        img.vline(xx, H - 6, H - 2, 's')
    if tall:
        img.hline(6, W - 7, wall_top + 28, 'e')
        img.hline(6, W - 7, wall_top + 29, 'E')
    # roof
    roof(img, 2, 8, W - 4, 26, 'R')
    chimney(img, W - 30, 0, 14)
    roof(img, 2, 8, W - 4, 26, 'R')
    # roof window
    window(img, W // 2 - 5, 16, 10, 8, 'w')
    # door and windows on the ground floor
    gy = H - 30
    door(img, W // 2 - 6, H - 24, 12, 19, 'b')
    img.rect(W // 2 - 9, H - 5, 18, 3, 'x')
    window(img, 16, gy + 2, 14, 11, 'w', box='Rpy')
    window(img, W - 30, gy + 2, 14, 11, 'w', box='vRw')
    if tall:
        window(img, 16, wall_top + 8, 12, 11, 'w')
        window(img, W - 28, wall_top + 8, 12, 11, 'w')
        window(img, W // 2 - 6, wall_top + 8, 12, 11, 'w')
    if balcony:
        by = (wall_top + 22) if tall else (wall_top + 2)
        bx0, bx1 = W // 2 - 22, W // 2 + 21
        if not tall:
            by = gy - 4
        img.rect(bx0, by + 6, bx1 - bx0 + 1, 3, 'b')
        img.hline(bx0, bx1, by, 't')
        for xx in range(bx0, bx1 + 1, 3):
            img.vline(xx, by, by + 6, 't')
        img.hline(bx0, bx1, by + 8, 'B')
        for xx in range(bx0 + 2, bx1, 7):
            img.set(xx, by - 1, 'R'); img.set(xx + 1, by - 1, 'p'); img.set(xx, by - 2, 'g')
    # eaves shadow
    img.hline(6, W - 7, wall_top, shade('e', 0.85))
    return outlined(img)


def shop(w_tiles, awning_a, awning_b, wall_col, roof_col, emblem):
    W, H = w_tiles * 16, 96
    img = Img(W, H)
    wt = 36
    if wall_col == 'brick':
        wall_bricks(img, 4, wt, W - 8, H - wt - 1, 'r')
    else:
        wall_planks(img, 4, wt, W - 8, H - wt - 1, wall_col)
    flat_roof(img, 0, 6, W, wt - 6, roof_col)
    img.rect(2, 2, W - 4, 5, shade(C(roof_col), 0.75))
    img.hline(0, W - 1, wt, '#')
    sign(img, W // 2 - 20, 10, 40, 14, 'T', pattern=GRIDS.get('emblem_' + emblem))
    awning(img, 6, wt + 4, W - 12, awning_a, awning_b, 8)
    door(img, W // 2 - 7, H - 24, 14, 22, 'b')
    window(img, 10, wt + 16, 18, 16, 'w', lit=False)
    window(img, W - 28, wt + 16, 18, 16, 'w', lit=False)
    img.rect(4, H - 4, W - 8, 3, 'E')
    return outlined(img)


def feed_mill(damaged=False):
    W, H = 48, 64
    img = Img(W, H)
    wall_planks(img, 4, 28, 40, 35, 't')
    # silo on the right
    img.rect(30, 10, 14, 50, 'x')
    for yy in range(14, 60, 5):
        img.hline(30, 43, yy, 's')
    img.ellipse(37, 11, 7, 5, 'S')
    roof(img, 1, 16, 34, 14, 'O')
    door(img, 10, 44, 14, 18, 'B', arch=False)
    img.line(10, 44, 23, 61, 'b'); img.line(23, 44, 10, 61, 'b')
    # wheel-and-sack sign
    img.ellipse(17, 35, 4, 4, 'Y'); img.ellipse(17, 35, 2, 2, 'y')
    img.rect(4, 61, 40, 2, 'E')
    if damaged:
        damage(img, 'feed_mill')
    return outlined(img)


def greenhouse(damaged=False):
    W, H = 80, 72
    img = Img(W, H)
    img.rect(2, 20, W - 4, H - 21, 'a')
    for xx in range(2, W - 2, 12):
        img.vline(xx, 20, H - 2, 'x')
    for yy in range(20, H - 1, 13):
        img.hline(2, W - 3, yy, 'x')
    # glass roof
    for i in range(18):
        x0, x1 = 2 + (18 - i) * 1, W - 3 - (18 - i) * 1
        img.hline(x0 + 8, x1 - 8, 2 + i, 'U' if i % 5 else 'x')
    for xx in range(12, W - 12, 12):
        img.line(xx, 20, W // 2 + (xx - W // 2) // 2, 2, 'x')
    # plants inside
    for xx in range(6, W - 6, 7):
        img.ellipse(xx + 3, H - 12, 3, 3, 'g'); img.set(xx + 3, H - 15, 'h')
        if xx % 3 == 0:
            img.set(xx + 2, H - 13, 'R')
    img.rect(2, H - 8, W - 4, 6, 'b')
    img.hline(2, W - 3, H - 8, 't')
    door(img, W // 2 - 7, H - 24, 14, 22, 'x', 'y', arch=False)
    img.rect(W // 2 - 5, H - 22, 10, 18, 'a')
    for i in range(0, 8):
        img.set(6 + i * 9, 24 + (i % 3), 'W')
    if damaged:
        damage(img, 'greenhouse')
    return outlined(img)


def workshop(damaged=False):
    W, H = 64, 56
    img = Img(W, H)
    wall_planks(img, 3, 22, W - 6, H - 23, 'b')
    roof(img, 0, 4, W, 18, 'S')
    door(img, 6, H - 22, 20, 20, 'B', arch=False)
    img.vline(16, H - 21, H - 3, 'b')
    window(img, 38, 30, 14, 10, 't')
    sign(img, 36, 24, 18, 4, 'T')
    # saw-and-hammer emblem over the door
    img.rect(32, H - 12, 22, 8, 'B')
    img.hline(32, 53, H - 12, 't')
    img.rect(36, H - 16, 6, 4, 'S'); img.rect(44, H - 15, 8, 3, 'x')
    img.rect(3, H - 3, W - 6, 2, 'E')
    if damaged:
        damage(img, 'workshop')
    return outlined(img)


def barn(damaged=False):
    W, H = 80, 80
    img = Img(W, H)
    wall_planks(img, 3, 30, W - 6, H - 31, 'r')
    for xx in range(3, W - 3, 5):
        img.vline(xx, 30, H - 2, shade('r', 0.85))
    # gambrel roof
    for i in range(30):
        inset = (30 - i) if i < 12 else (30 - i) // 3
        img.hline(max(0, inset - 2), W - 1 - max(0, inset - 2), i + 2, 'q' if i % 4 == 3 else shade('q', 1.15))
    img.hline(0, W - 1, 31, 'w')
    # hay loft
    img.rect(W // 2 - 8, 14, 16, 12, 'B')
    img.rect(W // 2 - 6, 16, 12, 10, 'y')
    img.frame(W // 2 - 9, 13, 18, 14, 'w')
    # big doors with white crosses
    dx, dw, dh = W // 2 - 16, 32, 32
    img.rect(dx, H - dh - 2, dw, dh, 'q')
    img.frame(dx, H - dh - 2, dw, dh, 'w')
    img.vline(W // 2, H - dh - 2, H - 3, 'w')
    img.line(dx, H - dh - 2, W // 2, H - 3, 'w'); img.line(W // 2, H - dh - 2, dx, H - 3, 'w')
    img.line(W // 2, H - dh - 2, dx + dw - 1, H - 3, 'w'); img.line(dx + dw - 1, H - dh - 2, W // 2, H - 3, 'w')
    window(img, 8, 40, 10, 9, 'w'); window(img, W - 18, 40, 10, 9, 'w')
    img.rect(3, H - 2, W - 6, 2, 'E')
    if damaged:
        damage(img, 'barn')
    return outlined(img)


def damage(img, name):
    """Storm look: torn patches, cracks and a loose plank, placed from a fixed seed."""
    r = rng('damage_' + name)
    for _ in range(3):
        x, y = r.randrange(6, img.w - 10), r.randrange(4, img.h // 2)
        img.rect(x, y, 5 + r.randrange(4), 3 + r.randrange(3), 'k')
        img.set(x - 1, y + 1, 'B')
    for _ in range(3):
        x, y = r.randrange(4, img.w - 4), r.randrange(img.h // 3, img.h - 10)
        for i in range(6):
            img.set(x + (i % 2), y + i, '#')
    x, y = r.randrange(8, img.w - 20), r.randrange(img.h // 2, img.h - 8)
    img.line(x, y, x + 14, y + 4, 'b'); img.line(x, y + 1, x + 14, y + 5, 'B')


def pond():
    W, H = 64, 48
    img = Img(W, H)
    img.ellipse(32, 24, 31, 23, 'x')
    img.ellipse(32, 24, 29, 21, 's')
    img.ellipse(32, 25, 27, 19, 'd')
    img.ellipse(32, 24, 26, 18, 'u')
    r = rng('pond')
    for _ in range(10):
        x, y = r.randrange(12, 50), r.randrange(12, 38)
        img.hline(x, x + 3, y, 'U')
    for (x, y) in [(18, 16), (44, 30)]:
        img.ellipse(x, y, 4, 3, 'g'); img.set(x, y - 1, 'u'); img.set(x + 1, y - 2, 'p')
    for (x, y) in [(4, 26), (58, 20), (10, 40), (52, 40), (30, 2)]:
        img.ellipse(x, y, 3, 2, 'S'); img.set(x - 1, y - 1, 'x')
    return img


def lamp_post():
    return outlined(grid(GRIDS['lamp_post']))


def tree(w, h, trunk_h, seed, canopy='g', fruit=None):
    img = Img(w, h)
    cx = w / 2
    img.rect(int(cx) - 2, h - trunk_h - 2, 4, trunk_h + 1, 'b')
    img.vline(int(cx) - 2, h - trunk_h - 2, h - 2, 'B')
    img.set(int(cx) - 3, h - 2, 'b'); img.set(int(cx) + 2, h - 2, 'b')
    r = rng(seed)
    top = h - trunk_h - 2
    ch = top
    blobs = []
    for _ in range(9):
        bx = cx + r.uniform(-w * 0.28, w * 0.28)
        by = ch * r.uniform(0.35, 0.75)
        blobs.append((bx, by, r.uniform(w * 0.18, w * 0.26)))
    for bx, by, rad in blobs:
        img.ellipse(bx, by + 1, rad, rad * 0.9, shade(C(canopy), 0.75))
    for bx, by, rad in blobs:
        img.ellipse(bx - 0.5, by - 0.5, rad * 0.85, rad * 0.78, canopy)
    for bx, by, rad in blobs[:5]:
        img.ellipse(bx - rad * 0.3, by - rad * 0.35, rad * 0.35, rad * 0.3, 'h')
    if fruit:
        for _ in range(6):
            x, y = int(cx + r.uniform(-w * 0.3, w * 0.3)), int(ch * r.uniform(0.3, 0.8))
            if img.get(x, y) is not None:
                img.set(x, y, fruit); img.set(x + 1, y, fruit); img.set(x, y + 1, shade(C(fruit), 0.8))
    return outlined(img)


def fountain():
    W, H = 48, 48
    img = Img(W, H)
    img.ellipse(24, 36, 23, 11, 'x')
    img.ellipse(24, 35, 20, 8, 'u')
    img.ellipse(24, 34, 18, 6, 'U')
    img.rect(21, 14, 6, 20, 'x'); img.vline(21, 14, 33, 's')
    img.ellipse(24, 16, 9, 3, 's'); img.ellipse(24, 15, 8, 2, 'u')
    for i, (dx, dy) in enumerate([(-6, 4), (-9, 10), (6, 4), (9, 10), (0, -6), (0, -9)]):
        img.set(24 + dx, 12 + dy, 'a'); img.set(24 + dx, 13 + dy, 'U')
    img.hline(4, 44, 42, 's')
    return outlined(img)


def market_stalls():
    W, H = 128, 48
    img = Img(W, H)
    cols = [('r', 'w', 'R'), ('y', 'w', 'o'), ('g', 'w', 'h'), ('v', 'w', 'p')]
    for i, (a, b, goods) in enumerate(cols):
        x = i * 32 + 1
        img.rect(x + 2, 26, 26, 20, 'b')
        img.hline(x + 2, x + 27, 26, 't')
        img.vline(x + 2, 10, 45, 'B'); img.vline(x + 27, 10, 45, 'B')
        awning(img, x, 8, 30, a, b, 10)
        for k in range(5):
            img.ellipse(x + 6 + k * 5, 24, 2.2, 2, goods)
            img.set(x + 5 + k * 5, 23, 'w')
        img.rect(x + 6, 32, 18, 8, 'E')
        img.hline(x + 6, x + 23, 32, 'T')
    return outlined(img)


def jetty():
    W, H = 32, 32
    img = Img(W, H)
    for y in range(0, 26, 4):
        img.rect(2, y, 28, 3, 't')
        img.hline(2, 29, y + 2, 'b')
        img.set(6 + (y * 3) % 18, y + 1, 'b')
    for x in (3, 27):
        img.rect(x, 24, 3, 8, 'B')
    return outlined(img)


def simple(name):
    return outlined(grid(GRIDS[name]))


def scaffold():
    W, H = 24, 48
    img = Img(W, H)
    for x in (2, 20):
        img.rect(x, 0, 2, H, 't'); img.vline(x + 1, 0, H - 1, 'b')
    for y in range(6, H, 12):
        img.rect(0, y, W, 3, 'T'); img.hline(0, W - 1, y + 2, 'b')
        img.line(3, y + 3, 19, y + 11, 'b')
    return outlined(img)


def flower_patch():
    img = Img(16, 16)
    img.ellipse(8, 11, 7, 4.5, 'm')
    img.ellipse(8, 10.5, 6, 3.5, 'z')
    cols = ['R', 'y', 'v', 'p', 'w']
    r = rng('flower_patch')
    for i in range(6):
        x, y = 3 + (i % 3) * 4 + r.randrange(2), 7 + (i // 3) * 4
        img.vline(x, y, y + 2, 'g')
        c = cols[i % len(cols)]
        img.set(x, y - 1, c); img.set(x - 1, y, c); img.set(x + 1, y, c); img.set(x, y, 'Y')
    return outlined(img)


# ---- obstacles ---------------------------------------------------------------------------

def old_tree():
    img = Img(16, 48)
    img.rect(5, 28, 6, 19, 'b')
    img.vline(5, 28, 46, 'B'); img.vline(8, 32, 44, 'B')
    img.set(4, 46, 'b'); img.set(11, 46, 'b'); img.set(3, 47, 'B'); img.set(12, 47, 'B')
    img.line(10, 30, 14, 24, 'b')
    r = rng('tree_old')
    for _ in range(7):
        img.ellipse(8 + r.uniform(-3, 3), r.uniform(8, 24), r.uniform(4, 6), r.uniform(4, 5), 'j')
    for _ in range(5):
        img.ellipse(7 + r.uniform(-3, 3), r.uniform(7, 20), r.uniform(2, 3), 2, 'g')
    img.set(6, 36, 'M'); img.set(7, 36, 'M')
    return outlined(img)


def fallen_log():
    img = Img(32, 16)
    img.rect(3, 6, 24, 8, 'b')
    img.hline(3, 26, 6, 't'); img.hline(3, 26, 13, 'B')
    for x in range(6, 26, 5):
        img.set(x, 9, 'B'); img.set(x + 1, 10, 'B')
    img.ellipse(27.5, 10, 3.5, 4, 'T'); img.ellipse(27.5, 10, 2, 2.5, 't'); img.set(27, 10, 'b')
    img.set(10, 5, 'g'); img.set(11, 4, 'h'); img.set(20, 5, 'g')
    return outlined(img)


# ---- crops ---------------------------------------------------------------------------------

CROP_COLS = {
    # crop: (kind, main colour, shade, leaf)
    'turnip': ('root', 'w', 'p', 'g'),
    'radish': ('root', 'r', 'q', 'g'),
    'carrot': ('root', 'o', 'O', 'h'),
    'spinach': ('leafy', 'g', 'G', 'g'),
    'wheat': ('grain', 'Y', 'y', 'h'),
    'tulip': ('flower', 'R', 'r', 'g'),
    'strawberry': ('bush', 'r', 'q', 'g'),
    'cabbage': ('head', 'h', 'g', 'g'),
    'potato': ('root', 'T', 'z', 'g'),
    'tomato': ('vine', 'r', 'q', 'g'),
    'corn': ('grain', 'y', 'o', 'g'),
    'blueberry': ('bush', 'V', 'd', 'j'),
    'sunflower': ('flower', 'y', 'O', 'g'),
    'melon': ('gourd', 'h', 'g', 'g'),
    'rose': ('flower', 'r', 'q', 'j'),
    'pumpkin': ('gourd', 'o', 'O', 'g'),
    'beet': ('root', 'P', 'q', 'g'),
    'cranberry': ('bush', 'q', 'k', 'j'),
    'kale': ('leafy', 'j', 'G', 'j'),
    'garlic': ('root', 'w', 'e', 'h'),
    'leek': ('stalk', 'w', 'h', 'g'),
    'snowdrop': ('flower', 'W', 'a', 'g'),
    'apple': ('tree', 'r', 'q', 'g'),
    'orange': ('tree', 'o', 'O', 'g'),
    'peach': ('tree', 'p', 'R', 'g'),
    'cherry': ('tree', 'q', 'k', 'g'),
}


def crop_frame(kind, main, dark, leaf, stage, name):
    img = Img(16, 16)
    # stage 0: a seedling mound
    img.ellipse(8, 14, 5, 1.5, 'M')
    if stage == 0:
        img.set(7, 12, 'h'); img.set(8, 11, 'h'); img.set(9, 12, 'g'); img.vline(8, 12, 13, 'g')
        return img
    if stage == 1:
        for dx in (-2, 0, 2):
            img.vline(8 + dx, 10 - abs(dx) // 2, 13, leaf)
        img.set(6, 9, 'h'); img.set(10, 9, 'h'); img.set(8, 8, 'h')
        return img
    ripe = stage == 3
    if kind in ('root',):
        for dx in (-3, -1, 1, 3):
            img.line(8, 12, 8 + dx, 5 + abs(dx), leaf)
        img.set(8, 4, 'h'); img.set(5, 7, 'h'); img.set(11, 7, 'h')
        if ripe:
            img.ellipse(8, 12.5, 3, 2, main); img.set(7, 12, 'W' if main != 'w' else 'p'); img.hline(7, 9, 14, dark)
    elif kind in ('leafy', 'head'):
        rad = 3 if stage == 2 else 5
        img.ellipse(8, 12 - rad * 0.5, rad, rad * 0.8, dark)
        img.ellipse(8, 11.5 - rad * 0.5, rad - 1, rad * 0.6, main)
        if ripe:
            img.set(6, 9, 'l'); img.set(9, 8, 'l'); img.vline(8, 8, 12, dark)
    elif kind == 'grain':
        n = 3 if stage == 2 else 4
        for i in range(n):
            x = 4 + i * 3
            img.vline(x, 4 if ripe else 7, 13, leaf)
            if ripe:
                img.rect(x - 1, 2, 2, 5, main); img.set(x, 1, main); img.set(x - 1, 3, dark)
        if not ripe:
            img.set(6, 6, 'h'); img.set(9, 6, 'h')
    elif kind == 'flower':
        img.vline(8, 6, 13, leaf); img.set(7, 10, 'h'); img.set(9, 11, 'h'); img.set(6, 9, leaf); img.set(10, 10, leaf)
        if ripe:
            img.ellipse(8, 4.5, 3, 3, main); img.set(8, 4, 'Y' if main != 'y' else 'B'); img.set(7, 3, dark); img.set(9, 6, dark)
        else:
            img.ellipse(8, 5.5, 1.5, 2, leaf); img.set(8, 5, main)
    elif kind == 'bush':
        img.ellipse(8, 10, 5, 4, leaf); img.ellipse(7, 9, 3, 2.5, 'h')
        if ripe:
            for (x, y) in [(5, 9), (9, 8), (11, 11), (7, 12), (4, 12)]:
                img.set(x, y, main); img.set(x + 1, y, main); img.set(x, y + 1, dark)
        else:
            img.set(6, 10, 'w'); img.set(10, 9, 'w')
    elif kind == 'vine':
        img.vline(4, 2, 13, 'b'); img.vline(12, 2, 13, 'b')
        img.line(4, 12, 8, 3, leaf); img.line(12, 12, 8, 4, leaf)
        img.ellipse(8, 8, 3, 3, leaf)
        if ripe:
            for (x, y) in [(6, 6), (9, 9), (7, 11)]:
                img.ellipse(x + 0.5, y + 0.5, 1.5, 1.5, main); img.set(x, y, 'w')
    elif kind == 'gourd':
        img.line(2, 12, 14, 11, leaf); img.ellipse(4, 10, 2, 1.5, 'h'); img.ellipse(13, 9, 2, 1.5, 'h')
        if ripe:
            img.ellipse(8, 10.5, 4.5, 3.5, main); img.ellipse(7, 9.5, 2, 1.5, mix(C(main), C('w'), 0.35))
            img.vline(8, 7, 13, dark); img.set(8, 6, 'b')
        else:
            img.ellipse(8, 11, 2, 1.5, main)
    elif kind == 'stalk':
        for dx in (-1, 0, 1):
            img.vline(8 + dx, 3 if ripe else 7, 13, leaf if dx else 'h')
        if ripe:
            img.rect(7, 9, 3, 4, main)
    return img


def tree_frame(main, dark, stage, name):
    img = Img(24, 28)
    img.ellipse(12, 26, 6, 1.5, 'M')
    if stage == 0:
        img.vline(12, 20, 26, 'b'); img.set(11, 20, 'h'); img.set(13, 19, 'h'); img.set(12, 19, 'g')
        return img.outline('#')
    if stage == 1:
        img.vline(12, 14, 26, 'b')
        img.ellipse(12, 13, 4, 4, 'g'); img.ellipse(11, 12, 2, 2, 'h')
        return img.outline('#')
    t = tree(24, 28, 8, name + str(stage), 'g', main if stage == 3 else None)
    if stage == 2:
        for (x, y) in [(8, 8), (15, 10), (11, 14)]:
            t.set(x, y, 'w')
    return t


def crops_strip(crop):
    kind, main, dark, leaf = CROP_COLS[crop]
    if kind == 'tree':
        frames = [tree_frame(main, dark, s, crop) for s in range(4)]
    else:
        frames = [crop_frame(kind, main, dark, leaf, s, crop).outline('#') for s in range(4)]
    fw, fh = frames[0].w, frames[0].h
    img = Img(fw * 4, fh)
    for i, f in enumerate(frames):
        img.blit(f, i * fw, 0)
    return img


def withered():
    img = Img(16, 16)
    img.ellipse(8, 14, 5, 1.5, 'M')
    img.line(8, 13, 7, 6, 'z'); img.line(7, 9, 4, 7, 'z'); img.line(8, 10, 11, 8, 'E')
    img.set(4, 8, 'b'); img.set(11, 9, 'b'); img.set(7, 5, 'E')
    return img.outline('#')


# ---- effects --------------------------------------------------------------------------------

def strip(frames):
    w, h = frames[0].w, frames[0].h
    img = Img(w * len(frames), h)
    for i, f in enumerate(frames):
        img.blit(f, i * w, 0)
    return img


def fx_sparkle():
    frames = []
    for k in range(4):
        f = Img(16, 16)
        n = [2, 5, 4, 2][k]
        col = ['W', 'Y', 'Y', 'y'][k]
        f.hline(8 - n, 8 + n, 8, col); f.vline(8, 8 - n, 8 + n, col)
        f.set(8, 8, 'W')
        if k in (1, 2):
            for d in (3, -3):
                f.set(8 + d, 8 + d, 'Y'); f.set(8 - d, 8 + d, 'Y')
        if k == 3:
            f.set(3, 3, 'Y'); f.set(13, 12, 'Y')
        frames.append(f)
    return strip(frames)


def fx_ring(cols, name, kind):
    frames = []
    for k in range(4):
        f = Img(16, 16)
        rad = 2 + k * 2
        r = rng(name + str(k))
        for a in range(12):
            ang = a * math.pi / 6 + r.uniform(-0.2, 0.2)
            x = 8 + math.cos(ang) * rad
            y = (9 if kind == 'dust' else 10) + math.sin(ang) * rad * (0.6 if kind == 'dust' else 0.8) - (k if kind == 'splash' and a > 6 else 0)
            size = max(0.6, 2.2 - k * 0.5)
            f.ellipse(x, y, size, size, cols[min(k, len(cols) - 1)])
        frames.append(f)
    return strip(frames)


def heart(size=8, col='r', hi='p'):
    g = {
        8: """
.rr.rr..
rpprrrr.
rprrrrr.
rrrrrrr.
.rrrrr..
..rrr...
...r....
""",
    }
    img = grid(g[8]).recolor({'r': col, 'p': hi})
    return img


def fx_hearts():
    frames = []
    h = heart()
    for k in range(4):
        f = Img(16, 16)
        offs = [[(4, 5)], [(1, 6), (7, 3)], [(0, 3), (8, 1), (5, 8)], [(1, 1), (9, 0), (6, 8)]][k]
        for (x, y) in offs:
            hh = h if k < 3 else h.recolor({'r': 'R'})
            f.blit(hh.outline('q'), x, y)
        frames.append(f)
    return strip(frames)


def star_twinkle():
    frames = []
    for k in range(3):
        f = Img(5, 5)
        f.set(2, 2, 'W')
        if k >= 1:
            f.set(1, 2, 'a'); f.set(3, 2, 'a'); f.set(2, 1, 'a'); f.set(2, 3, 'a')
        if k == 2:
            f.set(0, 2, 'U'); f.set(4, 2, 'U'); f.set(2, 0, 'U'); f.set(2, 4, 'U')
        frames.append(f)
    return strip(frames)


def moon():
    img = Img(16, 16)
    img.ellipse(8, 8, 7, 7, 'Y')
    img.ellipse(11, 6, 6, 6, None)
    m = Img(16, 16)
    for y in range(16):
        for x in range(16):
            dx, dy = x + 0.5 - 8, y + 0.5 - 8
            dx2, dy2 = x + 0.5 - 11, y + 0.5 - 6
            if dx * dx + dy * dy <= 49 and dx2 * dx2 + dy2 * dy2 > 30:
                m.set(x, y, 'Y')
    m.set(4, 9, 'y'); m.set(5, 12, 'y'); m.set(3, 6, 'w')
    return m


def light_glow():
    img = Img(64, 64)
    for y in range(64):
        for x in range(64):
            d = math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32
            if d < 1:
                a = int(255 * (1 - d) ** 1.6)
                # stepped falloff keeps the glow in the pixel style
                a = (a // 32) * 32
                if a > 0:
                    img.put(x, y, (255, 244, 214, a))
    return img


def lightning():
    return grid(GRIDS['lightning'])


def build(out, data):
    S = 'assets/sprites/structures/'
    out.png(S + 'house_exterior.png', house(''))
    for key, sprite in data['house_variants'].items():
        out.png(S + sprite + '.png', house(sprite[len('house_exterior'):]))
    out.png(S + 'general_store.png', shop(6, 'r', 'w', 'c', 'k', 'store'))
    out.png(S + 'seed_store.png', shop(6, 'g', 'w', 'T', 'j', 'seed'))
    out.png(S + 'furniture_store.png', shop(7, 'v', 'w', 'brick', 'P', 'chair'))
    for name, fn in [('feed_mill', feed_mill), ('greenhouse', greenhouse), ('workshop', workshop), ('barn', barn)]:
        out.png(S + name + '.png', fn())
        out.png(S + name + '_damaged.png', fn(True))
    out.png(S + 'pond.png', pond())
    out.png(S + 'lamp_post.png', lamp_post())
    out.png(S + 'tree_big.png', tree(48, 48, 14, 'tree_big'))
    out.png(S + 'tree_oak.png', tree(32, 48, 14, 'tree_oak', 'j'))
    out.png(S + 'fountain.png', fountain())
    out.png(S + 'market_stalls.png', market_stalls())
    out.png(S + 'jetty.png', jetty())
    out.png(S + 'repair_scaffold.png', scaffold())
    out.png(S + 'flower_patch.png', flower_patch())
    for name in ['signpost', 'counter_sign', 'mailbox', 'project_board', 'well', 'water_trough', 'storage_chest',
                 'notice_board', 'bench_town', 'gh_shelf', 'gh_water_barrel', 'fence_gate_open', 'fence_gate_closed',
                 'weeds', 'bush', 'rock', 'stump']:
        out.png(S + name + '.png', simple(name))
    for name in ['flowers_small', 'grass_tuft', 'doormat', 'flowerbed', 'gh_hanging_plants', 'mushrooms', 'ferns',
                 'reeds', 'lily_pads']:
        out.png(S + name + '.png', grid(GRIDS['decor_' + name]))
    out.png(S + 'tree_old.png', old_tree())
    out.png(S + 'fallen_log.png', fallen_log())
    for sp in data['spots']:
        out.png('assets/sprites/spots/%s.png' % sp, simple('spot_' + sp))
    for crop in data['crops']:
        out.png('assets/sprites/crops/%s.png' % crop, crops_strip(crop))
    out.png('assets/sprites/crops/withered.png', withered())
    F = 'assets/sprites/fx/'
    out.png(F + 'sparkle.png', fx_sparkle())
    out.png(F + 'dust_puff.png', fx_ring(['e', 'E', 'E', 's'], 'dust', 'dust'))
    out.png(F + 'water_splash.png', fx_ring(['a', 'U', 'U', 'u'], 'splash', 'splash'))
    out.png(F + 'heart_burst.png', fx_hearts())
    out.png(F + 'heart_small.png', heart().outline('q'))
    out.png(F + 'star_twinkle.png', star_twinkle())
    out.png(F + 'moon.png', moon())
    out.png(F + 'light_glow.png', light_glow())
    out.png(F + 'lightning.png', lightning())
    out.png(F + 'raindrop.png', grid("a\nU\nU\nu"))
    out.png(F + 'snowflake.png', grid(".W.\nWaW\n.W."))
    out.png(F + 'food_bowl.png', grid(GRIDS['food_bowl']))
