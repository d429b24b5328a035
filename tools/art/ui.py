"""Interface pictures: nine-slice boxes, bubble, joystick, logo and the interface icons."""
import math

from pixel import Img, C, grid, load_grids, shade, mix
import font

ICONS = load_grids('icons')
ITEM_GRIDS = load_grids('items')

# the theme's own colours, so the picture boxes match their plain fallbacks
INK = 'i'
PAPER = 'fffaf2'
CREAM = 'fbf4e9'
SAGE = '7fa37a'
ROSE = 'd98c8c'
PLUM = '2b1d2e'


def rounded(w, h, fill, border, r=3, shadow=None, inner_hi=None):
    img = Img(w, h)
    for y in range(h):
        for x in range(w):
            cx = min(x, w - 1 - x)
            cy = min(y, h - 1 - y)
            if cx < r and cy < r and (r - cx - 0.5) ** 2 + (r - cy - 0.5) ** 2 > r * r:
                continue
            img.put(x, y, border)
    inner = Img(w, h)
    r2 = max(0, r - 1)
    for y in range(1, h - 1 - (1 if shadow else 0)):
        for x in range(1, w - 1):
            cx = min(x - 1, w - 2 - x)
            cy = min(y - 1, h - 2 - y - (1 if shadow else 0))
            if cx < r2 and cy < r2 and (r2 - cx - 0.5) ** 2 + (r2 - cy - 0.5) ** 2 > r2 * r2:
                continue
            inner.put(x, y, fill)
    if shadow:
        for x in range(2, w - 2):
            img.put(x, h - 2, shadow)
    img.blit(inner, 0, 0)
    if inner_hi:
        img.hline(3, w - 4, 1, inner_hi)
    return img


def boxes():
    b = {}
    b['panel'] = rounded(24, 24, PAPER, '7d6878', 4, shadow='e8d9c4', inner_hi='ffffff')
    b['panel_dark'] = rounded(24, 24, (0x2b, 0x1d, 0x2e, 214), (0x4a, 0x3b, 0x47, 235), 4)
    b['button'] = rounded(24, 24, CREAM, '7d6878', 4, shadow='e8d9c4', inner_hi='ffffff')
    b['button_pressed'] = rounded(24, 24, 'e8d9c4', '7d6878', 4)
    b['button_primary'] = rounded(24, 24, SAGE, '4f7a4a', 4, shadow='5f8a5a', inner_hi='9fc39a')
    b['button_primary_pressed'] = rounded(24, 24, shade(SAGE, 0.85), '4f7a4a', 4)
    b['button_danger'] = rounded(24, 24, ROSE, '9c5555', 4, shadow='b87070', inner_hi='eaa9a9')
    b['slot'] = rounded(16, 16, CREAM, 'cbb89c', 3, inner_hi='ffffff')
    tab = rounded(24, 24, CREAM, '7d6878', 4)
    tab.rect(1, 20, 22, 4, CREAM)
    b['tab'] = tab
    ta = rounded(24, 24, PAPER, '7d6878', 4, inner_hi='ffffff')
    ta.rect(1, 20, 22, 4, PAPER)
    b['tab_active'] = ta
    return b


def bubble():
    return grid(ICONS['ui_bubble'])


def joystick():
    base = Img(64, 64)
    knob = Img(32, 32)
    for y in range(64):
        for x in range(64):
            d = math.hypot(x + 0.5 - 32, y + 0.5 - 32)
            if d <= 31.5:
                base.put(x, y, (0xfb, 0xf4, 0xe9, 110) if d < 30 else (0x7d, 0x68, 0x78, 190))
    for ang in range(4):
        a = ang * math.pi / 2
        cx, cy = 32 + math.cos(a) * 24, 32 + math.sin(a) * 24
        base.ellipse(cx, cy, 2, 2, (0x7d, 0x68, 0x78, 170))
    for y in range(32):
        for x in range(32):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            if d <= 15.5:
                knob.put(x, y, (0x7f, 0xa3, 0x7a, 235) if d < 14 else (0x4f, 0x7a, 0x4a, 255))
    knob.ellipse(12, 11, 5, 3.5, (0xa9, 0xc9, 0xa4, 235))
    return base, knob


def text_image(s, col, scale):
    glyphs = font.glyph_images(col)
    w = sum(glyphs[ord(ch)].w + 1 for ch in s)
    img = Img(w, 9)
    x = 0
    for ch in s:
        g = glyphs[ord(ch)]
        img.blit(g, x, 0)
        x += g.w + 1
    return img.scaled_up(scale)


def logo():
    W, H = 320, 112
    img = Img(W, H)
    word = text_image('Tansywick', 'W', 5)
    # soft banner behind the word
    ban = rounded(W - 8, 72, 'fbf4e9', '7d6878', 12, shadow='e8d9c4', inner_hi='ffffff')
    img.blit(ban, 4, 22)
    shadow = text_image('Tansywick', '7d6878', 5)
    x0 = (W - word.w) // 2
    img.blit(shadow, x0 + 3, 38 + 3)
    # colour the word with a warm two-tone
    tinted = Img(word.w, word.h)
    for y in range(word.h):
        for x in range(word.w):
            if word.get(x, y) is not None:
                tinted.put(x, y, 'R' if y < word.h * 0.55 else 'r')
    img.blit(tinted.outline('#'), x0, 38)
    # a little heart and sprouts
    heart = grid(ICONS['heart']).scaled_up(2).outline('#')
    img.blit(heart, W - 60, 0)
    leaf = grid(ICONS['leaf']).scaled_up(2).outline('#')
    img.blit(leaf, 16, 2)
    for i, x in enumerate(range(40, W - 40, 24)):
        c = ['R', 'y', 'v', 'p', 'W'][i % 5]
        img.set(x, 96, 'g'); img.set(x, 97, 'g'); img.set(x - 1, 95, c); img.set(x + 1, 95, c); img.set(x, 94, c); img.set(x, 95, 'Y')
    return img


def icons(data):
    out = {}
    for name, g in ICONS.items():
        if name.startswith('ui_'):  # interface pieces kept with the icons, not icons themselves
            continue
        out[name] = grid(g).outline('#')
    out['hoe'] = grid(ITEM_GRIDS['hoe']).outline('#')
    out['watering_can'] = grid(ITEM_GRIDS['watering_can']).outline('#')
    out['arrow_right'] = out['arrow_left'].flipped()
    exp = out['collapse'].copy()
    for y in range(16):
        for x in range(16):
            exp.put(x, y, out['collapse'].get(x, 15 - y))
    out['expand'] = exp
    for w, rec in data['weather'].items():
        if rec.get('icon', 'sun') not in out:
            raise KeyError('no icon for weather ' + w)
    return out


def build(out, data):
    for name, img in boxes().items():
        out.png('assets/ui/%s.png' % name, img)
    out.png('assets/ui/bubble.png', bubble())
    base, knob = joystick()
    out.png('assets/ui/joystick_base.png', base)
    out.png('assets/ui/joystick_knob.png', knob)
    out.png('assets/ui/logo.png', logo())
    for name, img in icons(data).items():
        out.png('assets/ui/icons/%s.png' % name, img)
