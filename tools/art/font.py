"""The interface's pixel font: BMFont text file plus one PNG page, from src/font.txt."""
import os

from pixel import Img, HERE

SIZE = 8          # the font's own size; the interface asks for 8, 12, 16, 24 (scaled 1x-3x)
LINE_HEIGHT = 10
BASE = 7
PAGE_W = 128


def glyph_rows():
    out = {}
    with open(os.path.join(HERE, 'src', 'font.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('; '):
                continue
            parts = line.split()
            name, rows = parts[0], parts[1:]
            if name == 'space':
                cp = 32
            elif name.startswith('U+'):
                cp = int(name[2:], 16)
            else:
                cp = ord(name)
            if len(rows) != 9 or len({len(r) for r in rows}) != 1:
                raise ValueError('glyph %r needs 9 rows of one width' % name)
            out[cp] = rows
    return out


def glyph_images(colour='W'):
    imgs = {}
    for cp, rows in glyph_rows().items():
        g = Img(len(rows[0]), 9)
        for y, r in enumerate(rows):
            for x, ch in enumerate(r):
                if ch == '#':
                    g.put(x, y, colour)
        imgs[cp] = g
    return imgs


def build(out):
    imgs = glyph_images()
    cps = sorted(imgs)
    x = y = 1
    placed = {}
    for cp in cps:
        g = imgs[cp]
        if x + g.w + 1 > PAGE_W:
            x, y = 1, y + 10
        placed[cp] = (x, y)
        x += g.w + 1
    page_h = 1
    while page_h < y + 10:
        page_h *= 2
    page = Img(PAGE_W, page_h)
    lines = ['info face="Tansy Pixel" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=1,1 outline=0' % SIZE,
             'common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0' % (LINE_HEIGHT, BASE, PAGE_W, page_h),
             'page id=0 file="pixel.png"',
             'chars count=%d' % len(cps)]
    for cp in cps:
        g = imgs[cp]
        gx, gy = placed[cp]
        page.blit(g, gx, gy)
        adv = g.w + 1 if cp != 32 else 4
        lines.append('char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15'
                     % (cp, gx, gy, g.w, g.h, adv))
    out.png('assets/ui/fonts/pixel.png', page)
    out.text('assets/ui/fonts/pixel.fnt', '\n'.join(lines) + '\n')
