"""Eight character layers, each a 12 x 4 sheet of 16 x 24 frames.

Rows are the facings down, up, left, right; columns are idle (0-1), walk (2-5), tool (6-7),
sit (8), sleep (9) and wave (10-11). Shoes, pants, shirt and hair are drawn in light greys so
that the colour multiplied over them shows true; skin, eyes, hats and accessories carry their
own colours.
"""
from pixel import Img, C, shade

FW, FH = 16, 32
# The figure stands in the lower 28 rows with its feet on row 27; the frame's centre lies 12 px
# above the feet, as the look draws it, and the rows above leave room for hats, buns and pompoms.
OY = 4
DIRS = ['down', 'up', 'left', 'right']

# light neutral greys for tinted layers: highlight, base, shade, outline
NEUTRAL = [(255, 255, 255, 255), (236, 236, 236, 255), (196, 196, 202, 255), (120, 116, 126, 255)]

SKINS = {
    'skin_01': ('fbe3d0', 'eec3a8', 'b98470'),
    'skin_02': ('f2d0b0', 'dfae8a', 'a77258'),
    'skin_03': ('e3b48c', 'c98f68', '8f5a42'),
    'skin_04': ('c98e62', 'ac7249', '75462d'),
    'skin_05': ('9c6442', '80502f', '52301c'),
    'skin_06': ('6e4330', '573222', '36201a'),
}

POSES = []
for col in range(12):
    p = {'bob': 0, 'step': 0, 'arms': 'side', 'swing': 0, 'sit': False, 'closed': False}
    if col == 1:
        p['bob'] = 1
    elif 2 <= col <= 5:
        p['step'] = [1, 0, -1, 0][col - 2]
        p['bob'] = [0, 1, 0, 1][col - 2]
        p['swing'] = -p['step']
    elif col == 6:
        p['arms'] = 'raised'
    elif col == 7:
        p['arms'] = 'forward'
        p['bob'] = 1
    elif col == 8:
        p['sit'] = True
    elif col == 9:
        p['closed'] = True
    elif col == 10:
        p['arms'] = 'wave_hi'
    elif col == 11:
        p['arms'] = 'wave_lo'
    POSES.append(p)


class Frame:
    """Geometry of one frame: where head, torso, arms, legs and feet are."""

    def __init__(self, d, p):
        self.d, self.p = d, p
        sit = 3 if p['sit'] else 0
        b = p['bob'] + sit
        self.b = b
        self.head_y = 2 + b + OY      # head spans head_y .. head_y + 8
        self.torso_y = 11 + b + OY    # torso spans torso_y .. torso_y + 5
        self.side = d in ('left', 'right')


def _draw_side_flip(fn):
    """Draws the right-facing frame as the mirror of the left-facing one."""
    def wrapper(img, f, *a):
        if f.d == 'right':
            tmp = Img(FW, FH)
            f2 = Frame('left', f.p)
            fn(tmp, f2, *a)
            img.blit(tmp.flipped(), 0, 0)
        else:
            fn(img, f, *a)
    return wrapper


def arm_spots(f):
    """(x, y_top, y_bottom, hand_x, hand_y) per visible arm."""
    p, t = f.p, f.torso_y
    arms = []
    if not f.side:
        for side, x in (('l', 2), ('r', 12)):
            sw = p['swing'] if side == 'l' else -p['swing']
            mode = p['arms']
            if mode == 'raised':
                arms.append((x + (1 if side == 'l' else -1), t - 5, t - 1, x + (1 if side == 'l' else -1), t - 6))
            elif mode == 'forward':
                arms.append((x + (1 if side == 'l' else -1), t, t + 3, 6 if side == 'l' else 9, t + 4))
            elif mode in ('wave_hi', 'wave_lo') and side == 'r':
                if mode == 'wave_hi':
                    arms.append((x, t - 5, t, x, t - 6))
                else:
                    arms.append((x + 1, t - 4, t, x + 2, t - 5))
            else:
                arms.append((x, t, t + 3 + sw, x, t + 4 + sw))
    else:
        mode = p['arms']
        if mode == 'raised':
            arms.append((6, t - 5, t, 5, t - 6))
        elif mode == 'forward':
            arms.append((6, t, t + 2, 4, t + 3))
        elif mode in ('wave_hi', 'wave_lo'):
            arms.append((7, t - 5, t, 7 if mode == 'wave_hi' else 5, t - 6))
        else:
            arms.append((7 + p['swing'], t, t + 3, 7 + p['swing'], t + 4))
    return arms


def leg_spots(f):
    """(x, y_top, y_bottom, width) per leg, and feet (x, y, width)."""
    p = f.p
    if p['sit']:
        if not f.side:
            legs = [(5, 17, 19, 3), (8, 17, 19, 3)]
            feet = [(4, 20, 4), (8, 20, 4)]
        else:
            legs = [(4, 17, 18, 6), (4, 19, 21, 3)]
            feet = [(2, 21, 4)]
        return [(x, y0 + OY, y1 + OY, w) for (x, y0, y1, w) in legs], [(x, y + OY, w) for (x, y, w) in feet]
    if not f.side:
        s = p['step']
        ll = 21 - (1 if s > 0 else 0)
        rl = 21 - (1 if s < 0 else 0)
        legs = [(5, 17, ll, 3), (8, 17, rl, 3)]
        feet = [(4, ll + 1, 4), (8, rl + 1, 4)]
    else:
        s = p['step']
        if s == 0:
            legs = [(6, 17, 21, 4)]
            feet = [(5, 22, 5)]
        else:
            legs = [(5 - s, 17, 21, 3), (8 + s, 17, 21, 3)]
            feet = [(4 - s, 22, 4), (7 + s, 22, 4)]
    return [(x, y0 + OY, y1 + OY, w) for (x, y0, y1, w) in legs], [(x, y + OY, w) for (x, y, w) in feet]


# ---- skin: head, hands, legs under the clothes ----------------------------------------------

@_draw_side_flip
def draw_body(img, f, tone):
    hi, base, dark = [C(x) for x in tone]
    h = f.head_y
    if not f.side:
        img.rect(3, h + 1, 10, 8, base); img.hline(4, 11, h, base); img.hline(4, 11, h + 9, base)
        img.rect(4, h + 1, 8, 2, hi)
        if f.d == 'down':
            img.set(2, h + 5, base); img.set(13, h + 5, base)  # ears
        img.rect(6, h + 10, 4, 1, dark)  # neck
    else:
        img.rect(4, h + 1, 9, 8, base); img.hline(5, 11, h, base); img.hline(5, 11, h + 9, base)
        img.set(3, h + 5, base); img.set(3, h + 6, base)  # nose
        img.set(10, h + 5, dark)  # ear
        img.rect(7, h + 10, 3, 1, dark)
    # torso under the shirt, so a tank top still reads as a body
    tx0, tw = (4, 8) if not f.side else (5, 6)
    img.rect(tx0, f.torso_y, tw, 6, base)
    for (x, y0, y1, hx, hy) in arm_spots(f):
        img.rect(x, y0, 2, y1 - y0 + 1, base)
        img.rect(hx, hy, 2, 1, hi if hy < y0 else base)
        img.set(hx, hy, base)
    legs, feet = leg_spots(f)
    for (x, y0, y1, w) in legs:
        img.rect(x, y0, w, y1 - y0 + 1, base)
    out = img.outline(dark)
    img.px = out.px


# ---- eyes ---------------------------------------------------------------------------------------

EYES = {
    'eyes_01': ('i', None, 'dot'),
    'eyes_02': ('i', 'W', 'big'),
    'eyes_03': ('u', 'W', 'big'),
    'eyes_04': ('j', 'W', 'big'),
    'eyes_05': ('k', None, 'lash'),
    'eyes_06': ('i', None, 'happy'),
}


@_draw_side_flip
def draw_eyes(img, f, style):
    if f.d == 'up':
        return
    col, shine, kind = EYES[style]
    y = f.head_y + 5
    xs = [5, 9] if not f.side else [5]
    for x in xs:
        if f.p['closed']:
            img.hline(x, x + 1, y + 1, 'k')
            continue
        if kind == 'happy':
            cx = 10 if x == 9 else 5  # arcs mirror each other about the face's middle
            img.set(cx - 1, y + 1, col); img.set(cx, y, col); img.set(cx + 1, y + 1, col)
            continue
        if kind == 'dot':
            img.rect(x, y, 1 + (0 if f.side else 1) - (0 if f.side else 1), 2, col)
            img.rect(x, y, 1, 2, col)
            if not f.side:
                img.rect(x + 1, y, 1, 2, col)
        elif kind == 'big':
            img.rect(x, y - 1, 2, 3, col); img.set(x, y - 1, shine)
        elif kind == 'lash':
            img.rect(x, y, 2, 2, col); img.hline(x - (1 if x == 5 else 0), x + (2 if x == 9 else 1), y - 1, 'k')
    if not f.side and not f.p['closed']:
        img.set(4, y + 2, (240, 150, 150, 160)); img.set(11, y + 2, (240, 150, 150, 160))
    if f.d == 'down':
        img.hline(7, 8, f.head_y + 8, (150, 90, 90, 255) if not f.p['closed'] else (150, 90, 90, 255))


# ---- tinted clothes -------------------------------------------------------------------------------

def _n(i):
    return NEUTRAL[i]


@_draw_side_flip
def draw_shoes(img, f, style):
    _, feet = leg_spots(f)
    for (x, y, w) in feet:
        img.rect(x, y, w, 2 if y < FH - OY - 1 else 1, _n(1))
        img.hline(x, x + w - 1, min(y + 1, FH - OY - 1), _n(2))
        if style in ('shoes_02',):  # boots reach up the leg
            img.rect(x, y - 2, w, 2, _n(1))
        if style == 'shoes_03':  # sandals: straps
            img.set(x + 1, y, _n(3))
        if style == 'shoes_04':  # sneakers: a sole line
            img.hline(x, x + w - 1, min(y + 1, FH - OY - 1), _n(0))
    out = img.outline(_n(3))
    img.px = out.px


PANTS = {
    'pants_01': 'long', 'pants_02': 'shorts', 'pants_03': 'skirt',
    'pants_04': 'overalls', 'pants_05': 'cuffed', 'pants_06': 'wide',
}


@_draw_side_flip
def draw_pants(img, f, style):
    kind = PANTS[style]
    legs, _ = leg_spots(f)
    hip_y = 16 + f.b + OY
    x0, w = (4, 8) if not f.side else (5, 6)
    img.rect(x0, hip_y, w, 2, _n(1))
    for (x, y0, y1, lw) in legs:
        bottom = y1 if kind in ('long', 'cuffed', 'wide', 'overalls') else min(y1, y0 + 1)
        xx, ww = (x - 1, lw + 1) if kind == 'wide' else (x, lw)
        img.rect(xx, y0, ww, bottom - y0 + 1, _n(1))
        img.vline(xx + ww - 1, y0, bottom, _n(2))
        if kind == 'cuffed':
            img.hline(xx, xx + ww - 1, bottom, _n(0))
    if kind == 'skirt':
        sy = hip_y
        img.rect(x0 - 1, sy, w + 2, 5, _n(1))
        img.hline(x0 - 2, x0 + w + 1, sy + 4, _n(1))
        for xx in range(x0, x0 + w, 2):
            img.vline(xx, sy + 1, sy + 4, _n(2))
    if kind == 'overalls':
        ty = f.torso_y
        img.rect(x0 + 1, ty + 2, w - 2, 4, _n(1))
        img.vline(x0 + 1, ty, ty + 2, _n(1)); img.vline(x0 + w - 2, ty, ty + 2, _n(1))
        img.set(x0 + 1, ty + 2, _n(3)); img.set(x0 + w - 2, ty + 2, _n(3))
    out = img.outline(_n(3))
    img.px = out.px


SHIRTS = {
    'shirt_01': 'tee', 'shirt_02': 'long', 'shirt_03': 'hoodie', 'shirt_04': 'dress',
    'shirt_05': 'blouse', 'shirt_06': 'striped', 'shirt_07': 'sweater', 'shirt_08': 'tank',
}


@_draw_side_flip
def draw_shirt(img, f, style):
    kind = SHIRTS[style]
    ty = f.torso_y
    x0, w = (4, 8) if not f.side else (5, 6)
    img.rect(x0, ty, w, 6, _n(1))
    img.hline(x0, x0 + w - 1, ty + 5, _n(2))
    img.rect(x0, ty, 1, 6, _n(2)) if f.d != 'up' else None
    sleeve = {'tee': 2, 'long': 9, 'hoodie': 9, 'dress': 2, 'blouse': 3, 'striped': 2, 'sweater': 9, 'tank': 0}[kind]
    if kind != 'tank':
        for (x, y0, y1, hx, hy) in arm_spots(f):
            if hy < y0:  # raised arm: the sleeve sits at the shoulder end (bottom)
                top = max(y0, y1 - sleeve + 1)
                img.rect(x, top, 2, y1 - top + 1, _n(1))
            else:
                img.rect(x, y0, 2, min(y1, y0 + sleeve - 1) - y0 + 1, _n(1))
    else:
        for xx in ((x0 + 1, x0 + w - 2) if not f.side else (x0 + 2,)):
            img.set(xx, ty - 1, _n(1))
        img.hline(x0, x0 + w - 1, ty, None) if False else None
    if kind == 'striped':
        for yy in range(ty + 1, ty + 6, 2):
            img.hline(x0, x0 + w - 1, yy, _n(2))
    if kind == 'hoodie':
        if f.d == 'up':
            img.rect(x0 + 1, ty - 1, w - 2, 3, _n(2))
        else:
            img.set(x0 + 2, ty + 1, _n(3)); img.set(x0 + w - 3, ty + 1, _n(3))
            img.hline(x0 + 2, x0 + w - 3, ty + 4, _n(2))
    if kind == 'dress':
        img.rect(x0 - 1, ty + 5, w + 2, 4, _n(1))
        img.hline(x0 - 2, x0 + w + 1, ty + 8, _n(1))
        img.hline(x0 - 1, x0 + w, ty + 8, _n(2))
    if kind == 'blouse' and f.d == 'down':
        img.set(7, ty, _n(0)); img.set(8, ty, _n(0)); img.set(7, ty + 1, _n(3)); img.set(8, ty + 1, _n(3))
    if kind == 'sweater':
        img.hline(x0, x0 + w - 1, ty + 5, _n(2))
        if f.d == 'down':
            img.hline(6, 9, ty, _n(2))
    out = img.outline(_n(3))
    img.px = out.px


# ---- hair -----------------------------------------------------------------------------------------

HAIR = {
    # style: (fringe, side length, back length, extra)
    'hair_01': ('part', 6, 8, None),
    'hair_02': ('spiky', 5, 8, 'spikes'),
    'hair_03': ('swept', 7, 9, None),
    'hair_04': ('buzz', 3, 6, None),
    'hair_05': ('curly', 6, 8, 'curls'),
    'hair_06': ('bangs', 9, 10, None),
    'hair_07': ('part', 13, 14, None),
    'hair_08': ('bangs', 6, 9, 'ponytail'),
    'hair_09': ('swept', 6, 9, 'bun'),
    'hair_10': ('bangs', 7, 9, 'pigtails'),
    'hair_11': ('curly', 13, 14, 'curls'),
    'hair_12': ('part', 8, 10, 'braid'),
}


@_draw_side_flip
def draw_hair(img, f, style):
    fringe, side_len, back_len, extra = HAIR[style]
    h = f.head_y
    b, s, d = _n(1), _n(2), _n(0)
    if f.d == 'up':
        img.rect(3, h - 1, 10, 2, b); img.hline(4, 11, h - 2 + (1 if fringe == 'buzz' else 0), b)
        img.rect(3, h, 10, min(back_len, 10), b)
        if back_len > 10:
            img.rect(3, h + 10, 10, back_len - 10, b)
        img.hline(4, 11, h, d)
        for xx in range(4, 12, 3):
            img.vline(xx, h + 2, h + min(back_len, 10) - 1, s)
    elif f.d == 'down':
        img.rect(3, h - 1, 10, 3, b); img.hline(4, 11, h - 2, b)
        img.hline(5, 9, h - 1, d)
        # fringe over the forehead
        if fringe == 'bangs':
            img.rect(3, h + 2, 10, 1, b); img.hline(4, 11, h + 2, s)
            for xx in range(4, 12, 3):
                img.set(xx, h + 3, b)
        elif fringe == 'part':
            img.rect(3, h + 2, 4, 2, b); img.rect(9, h + 2, 4, 1, b); img.set(8, h + 1, s)
        elif fringe == 'swept':
            img.rect(3, h + 2, 7, 1, b); img.set(3, h + 3, b); img.set(4, h + 3, b)
        elif fringe == 'spiky':
            for xx in range(3, 13, 2):
                img.set(xx, h + 2, b)
        elif fringe == 'curly':
            for xx in range(3, 13, 3):
                img.set(xx, h + 2, b); img.set(xx + 1, h + 2, b)
        elif fringe == 'buzz':
            img.rect(3, h - 1, 10, 2, b)
            img.hline(4, 11, h - 2, None)
        if side_len > 3:
            img.rect(2, h + 1, 2, side_len - 1, b); img.rect(12, h + 1, 2, side_len - 1, b)
            img.vline(2, h + 2, h + side_len - 1, s); img.vline(13, h + 2, h + side_len - 1, s)
    else:
        img.rect(4, h - 1, 9, 3, b); img.hline(5, 11, h - 2, b)
        img.hline(5, 9, h - 1, d)
        img.rect(8, h + 1, 5, max(2, back_len - 1), b)   # back of the head
        img.rect(4, h + 2, 3, 1, b)                      # fringe edge
        if fringe in ('bangs', 'part', 'swept'):
            img.rect(4, h + 2, 4, 2 if fringe == 'bangs' else 1, b)
        img.vline(12, h + 2, h + max(2, back_len - 1), s)
        if fringe == 'buzz':
            img.rect(8, h + 1, 5, 4, b)
    if extra == 'spikes':
        for xx in range(4, 12, 2):
            img.set(xx, h - 3, b)
    if extra == 'curls':
        for yy in range(h, h + side_len, 2):
            img.set(2 if not f.side else 13, yy, s)
            if not f.side:
                img.set(13, yy, s)
    if extra == 'bun':
        if f.side:
            img.rect(11, h - 2, 4, 4, b); img.set(12, h - 1, d); img.vline(14, h - 1, h + 1, s)
        else:
            img.rect(6, h - 5, 4, 3, b); img.hline(7, 8, h - 6, b); img.set(7, h - 4, d if f.d == 'down' else s)
    if extra == 'ponytail':
        if f.side:
            img.rect(12, h + 3, 2, 8, b); img.set(13, h + 11, s)
        elif f.d == 'up':
            img.rect(7, h + 6, 3, 8, b); img.vline(8, h + 7, h + 13, s)
    if extra == 'pigtails':
        if not f.side:
            img.rect(1, h + 5, 2, 6, b); img.rect(13, h + 5, 2, 6, b)
            img.set(1, h + 5, s); img.set(14, h + 5, s)
        else:
            img.rect(12, h + 5, 2, 6, b); img.set(12, h + 5, s)
    if extra == 'braid':
        if not f.side:
            for yy in range(h + 7, h + 14, 2):
                img.rect(12, yy, 2, 2, b if f.d == 'down' else b); img.set(12, yy, s)
        else:
            for yy in range(h + 7, h + 14, 2):
                img.rect(11, yy, 2, 2, b); img.set(11, yy, s)
    out = img.outline(_n(3))
    # no outline across the face: the fringe should end softly above the eyes
    x0, x1 = (4, 11) if not f.side else (4, 7)
    if f.d != 'up':
        for yy in range(h + 2, h + 10):
            for xx in range(x0, x1 + 1):
                if img.get(xx, yy) is None:
                    out.put(xx, yy, None)
    img.px = out.px


# ---- hats and accessories (own colours) --------------------------------------------------------------

@_draw_side_flip
def draw_hat(img, f, style):
    h = f.head_y
    sx0, sx1 = (3, 12) if not f.side else (4, 12)
    if style == 'hat_01':  # cap
        img.rect(sx0, h - 3, sx1 - sx0 + 1, 4, 'r'); img.hline(sx0 + 1, sx1 - 1, h - 4, 'r')
        img.hline(sx0 + 1, sx1 - 2, h - 3, 'R')
        if f.d == 'down':
            img.rect(sx0, h + 1, sx1 - sx0 + 1, 1, 'q')
        elif f.side:
            img.rect(1, h, 4, 1, 'q')
        img.set((sx0 + sx1) // 2, h - 5, 'w')
    elif style == 'hat_02':  # beanie
        img.rect(sx0, h - 3, sx1 - sx0 + 1, 5, 'U'); img.hline(sx0 + 1, sx1 - 1, h - 4, 'U')
        img.rect(sx0, h + 1, sx1 - sx0 + 1, 2, 'u')
        for xx in range(sx0, sx1 + 1, 2):
            img.set(xx, h + 2, 'a')
        img.rect((sx0 + sx1) // 2 - 1, h - 6, 3, 2, 'w')
    elif style == 'hat_03':  # straw hat
        img.rect(sx0 + 1, h - 4, sx1 - sx0 - 1, 4, 'Y'); img.hline(sx0 + 1, sx1 - 1, h - 1, 'r')
        img.hline(0, 15, h, 'y'); img.hline(1, 14, h + 1, 'Y')
        img.set(4, h - 3, 'y'); img.set(9, h - 2, 'y')
    elif style == 'hat_04':  # beret
        img.ellipse(8.5 if not f.side else 8.5, h - 1, 6.5, 2.8, 'P')
        img.hline(5, 10, h - 3, mix_c('P', 'w'))
        img.set(8, h - 4, 'P')
    elif style == 'hat_05':  # flower crown
        for i, xx in enumerate(range(sx0, sx1 + 1, 2)):
            c = ['R', 'y', 'W', 'v', 'p'][i % 5]
            img.set(xx, h - 1, 'g'); img.set(xx + 1, h - 1, 'h')
            img.set(xx, h - 2, c)
    elif style == 'hat_06':  # bow
        cx = 11 if not f.side else 10
        img.rect(cx - 2, h - 3, 2, 3, 'R'); img.rect(cx + 1, h - 3, 2, 3, 'R'); img.rect(cx, h - 2, 1, 1, 'r')
    out = img.outline('#')
    img.px = out.px


def mix_c(a, b):
    from pixel import mix
    return mix(a, b, 0.3)


@_draw_side_flip
def draw_accessory(img, f, style):
    h = f.head_y
    y = h + 5
    if style == 'accessory_01':  # round glasses
        if f.d == 'up':
            return
        if not f.side:
            img.frame(4, y - 1, 4, 4, 'k'); img.frame(8, y - 1, 4, 4, 'k')
        else:
            img.frame(3, y - 1, 4, 4, 'k'); img.hline(7, 9, y, 'k')
        return
    if style == 'accessory_02':  # sunglasses
        if f.d == 'up':
            return
        if not f.side:
            img.rect(4, y - 1, 3, 3, 'i'); img.rect(9, y - 1, 3, 3, 'i'); img.hline(7, 8, y - 1, 'i')
            img.set(4, y - 1, 'n'); img.set(9, y - 1, 'n')
        else:
            img.rect(3, y - 1, 3, 3, 'i'); img.hline(6, 9, y - 1, 'i')
        return
    ty = f.torso_y
    if style == 'accessory_03':  # scarf
        x0, w = (4, 8) if not f.side else (5, 6)
        img.rect(x0, ty - 1, w, 2, 'r'); img.hline(x0, x0 + w - 1, ty, 'q')
        if f.d != 'up':
            img.rect(x0 + w - 3, ty + 1, 2, 2, 'r')
            img.set(x0 + w - 3, ty + 2, 'q')
        out = img.outline('#')
        img.px = out.px
        return
    if style == 'accessory_04':  # flower hairpin
        if f.d == 'up':
            img.set(4, h + 1, 'p'); img.set(5, h + 1, 'Y'); return
        x = 11 if not f.side else 9
        img.set(x, h + 1, 'p'); img.set(x + 1, h + 1, 'p'); img.set(x, h, 'p'); img.set(x + 1, h + 2, 'p')
        img.set(x, h + 1, 'Y')
        return
    if style == 'accessory_05':  # necklace
        if f.d == 'up':
            return
        if not f.side:
            img.hline(6, 9, ty + 1, 'y'); img.set(5, ty, 'y'); img.set(10, ty, 'y'); img.set(7, ty + 2, 'R')
        else:
            img.hline(5, 7, ty + 1, 'y'); img.set(5, ty + 2, 'R')


LAYER_DRAW = {
    'body': ('skin', lambda img, f, part: draw_body(img, f, SKINS[part])),
    'eyes': ('eyes', draw_eyes),
    'shoes': ('shoes', draw_shoes),
    'pants': ('pants', draw_pants),
    'shirt': ('shirt', draw_shirt),
    'hair': ('hair', draw_hair),
    'hat': ('hat', draw_hat),
    'accessory': ('accessory', draw_accessory),
}


def sheet(layer, part):
    _, fn = LAYER_DRAW[layer]
    img = Img(FW * 12, FH * 4)
    for row, d in enumerate(DIRS):
        for col, p in enumerate(POSES):
            fr = Img(FW, FH)
            fn(fr, Frame(d, p), part)
            img.blit(fr, col * FW, row * FH)
    return img


def build(out, data):
    layers = data['appearance']['layers']
    for layer, (key, _) in LAYER_DRAW.items():
        for part in layers.get(key, []):
            if not part:
                continue
            out.png('assets/characters/%s/%s.png' % (layer, part), sheet(layer, part))


def preview(parts, tints, col=0, row=0):
    """One frame with every layer multiplied by its tint, as the game draws it (contact sheet)."""
    img = Img(FW, FH)
    for layer in ['body', 'eyes', 'shoes', 'pants', 'shirt', 'hair', 'hat', 'accessory']:
        part = parts.get(layer)
        if not part:
            continue
        fr = Img(FW, FH)
        LAYER_DRAW[layer][1](fr, Frame(DIRS[row], POSES[col]), part)
        t = tints.get(layer)
        if t:
            t = C(t)
            fr.px = [None if c is None else (c[0] * t[0] // 255, c[1] * t[1] // 255, c[2] * t[2] // 255, c[3]) for c in fr.px]
        img.blit(fr, 0, 0)
    return img
