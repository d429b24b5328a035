"""Small RGBA picture type, letter-grid sprites and a deterministic PNG writer.

Everything here is plain standard library so the art can be rebuilt on any machine.
"""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def hex_rgba(h, a=255):
    h = h.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def load_palette(path=None):
    """Shared letters: one 'letter hex [comment]' per line."""
    path = path or os.path.join(HERE, 'palette.txt')
    pal = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split(';', 1)[0].strip()
            if not line:
                continue
            k, v = line.split()[:2]
            pal[k] = hex_rgba(v)
    return pal


PAL = load_palette()


def C(x):
    """A colour from a palette letter, a hex text or an RGBA tuple."""
    if x is None:
        return None
    if isinstance(x, tuple):
        return x if len(x) == 4 else x + (255,)
    if len(x) == 1:
        return PAL[x]
    return hex_rgba(x)


def mix(a, b, t):
    a, b = C(a), C(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (a[3],)


def shade(c, f):
    c = C(c)
    return tuple(max(0, min(255, int(round(v * f)))) for v in c[:3]) + (c[3],)


class Img:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [C(fill)] * (w * h)

    def copy(self):
        o = Img(self.w, self.h)
        o.px = list(self.px)
        return o

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return None

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            c = C(c)
            if c is not None and c[3] < 255:
                under = self.px[y * self.w + x]
                if under is not None and c[3] > 0:
                    t = c[3] / 255.0
                    c = tuple(int(round(under[i] * (1 - t) + c[i] * t)) for i in range(3)) + (max(under[3], c[3]),)
            self.px[y * self.w + x] = c

    def put(self, x, y, c):
        """Sets without blending (also to transparent)."""
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = C(c)

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def frame(self, x, y, w, h, c):
        for xx in range(x, x + w):
            self.set(xx, y, c)
            self.set(xx, y + h - 1, c)
        for yy in range(y, y + h):
            self.set(x, yy, c)
            self.set(x + w - 1, yy, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, c):
        """Filled ellipse around a centre that may sit on a half pixel."""
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                dx = (x + 0.5 - cx) / max(rx, 0.01)
                dy = (y + 0.5 - cy) / max(ry, 0.01)
                if dx * dx + dy * dy <= 1.0:
                    self.set(x, y, c)

    def blit(self, o, x, y, flip=False):
        for yy in range(o.h):
            for xx in range(o.w):
                c = o.px[yy * o.w + (o.w - 1 - xx if flip else xx)]
                if c is not None and c[3] > 0:
                    self.set(x + xx, y + yy, c)

    def flipped(self):
        o = Img(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                o.px[y * self.w + x] = self.px[y * self.w + self.w - 1 - x]
        return o

    def crop(self, x, y, w, h):
        o = Img(w, h)
        for yy in range(h):
            for xx in range(w):
                o.px[yy * w + xx] = self.get(x + xx, y + yy)
        return o

    def recolor(self, mapping):
        o = self.copy()
        m = {C(k): C(v) for k, v in mapping.items()}
        o.px = [m.get(c, c) for c in o.px]
        return o

    def outline(self, c='#', diagonal=False):
        """Adds a 1 px outline around opaque pixels, inside the picture's bounds."""
        o = self.copy()
        c = C(c)
        nb = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diagonal:
            nb += [(1, 1), (-1, 1), (1, -1), (-1, -1)]
        for y in range(self.h):
            for x in range(self.w):
                if self.get(x, y) is None:
                    for dx, dy in nb:
                        p = self.get(x + dx, y + dy)
                        if p is not None and p[3] > 128:
                            o.put(x, y, c)
                            break
        return o

    def opaque_bounds(self):
        xs = [i % self.w for i, c in enumerate(self.px) if c is not None and c[3] > 0]
        ys = [i // self.w for i, c in enumerate(self.px) if c is not None and c[3] > 0]
        if not xs:
            return (0, 0, 0, 0)
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def scaled_down(self, f):
        """Every f-th pixel, preferring an opaque one in each block (keeps thin outlines)."""
        o = Img(max(1, self.w // f), max(1, self.h // f))
        for y in range(o.h):
            for x in range(o.w):
                best = None
                counts = {}
                for yy in range(f):
                    for xx in range(f):
                        c = self.get(x * f + xx, y * f + yy)
                        if c is not None:
                            counts[c] = counts.get(c, 0) + 1
                if counts:
                    best = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[0][0]
                    opaque = sum(counts.values())
                    if opaque * 2 < f * f:
                        best = best if opaque * 4 >= f * f else None
                o.px[y * o.w + x] = best
        return o

    def scaled_up(self, f):
        o = Img(self.w * f, self.h * f)
        for y in range(o.h):
            for x in range(o.w):
                o.px[y * o.w + x] = self.px[(y // f) * self.w + x // f]
        return o


def grid(text, slots=None, pal=None):
    """A sprite from rows of palette letters; '.' is transparent, digits are slot colours."""
    rows = [r.rstrip() for r in text.strip('\n').split('\n')]
    rows = [r.strip() for r in rows if r.strip()]
    w = max(len(r) for r in rows)
    img = Img(w, len(rows))
    pal = pal or PAL
    for y, r in enumerate(rows):
        for x, ch in enumerate(r):
            if ch == '.' or ch == ' ':
                continue
            if ch.isdigit() and slots is not None:
                col = slots.get(ch)
                if col is None:
                    continue
                img.put(x, y, C(col))
            else:
                img.put(x, y, pal[ch])
    return img


def load_grids(name):
    """Reads tools/art/src/<name>.txt: blocks that start with '@ sprite_name'."""
    out = {}
    cur, rows = None, []
    with open(os.path.join(HERE, 'src', name + '.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('@'):
                if cur:
                    out[cur] = '\n'.join(rows)
                cur, rows = line[1:].strip(), []
            elif line.startswith(';'):
                continue
            elif cur is not None and line.strip():
                rows.append(line.strip())
    if cur:
        out[cur] = '\n'.join(rows)
    return out


def rng(name):
    """A fixed random source per sprite, so output never changes between runs."""
    return random.Random(zlib.crc32(name.encode('utf-8')))


def _chunk(tag, data):
    c = struct.pack('>I', len(data)) + tag + data
    return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)


def png_bytes(img):
    cols = []
    index = {}
    for c in img.px:
        key = c if c is not None and c[3] > 0 else (0, 0, 0, 0)
        if key not in index:
            index[key] = len(cols)
            cols.append(key)
    if len(cols) <= 256:
        depth = 8 if len(cols) > 16 else (4 if len(cols) > 4 else (2 if len(cols) > 2 else 1))
        per = 8 // depth
        raw = bytearray()
        for y in range(img.h):
            raw.append(0)
            row = [index[c if c is not None and c[3] > 0 else (0, 0, 0, 0)] for c in img.px[y * img.w:(y + 1) * img.w]]
            for i in range(0, len(row), per):
                b = 0
                for j in range(per):
                    v = row[i + j] if i + j < len(row) else 0
                    b |= v << (8 - depth * (j + 1))
                raw.append(b)
        ihdr = struct.pack('>IIBBBBB', img.w, img.h, depth, 3, 0, 0, 0)
        plte = b''.join(bytes(c[:3]) for c in cols)
        trns = bytes(c[3] for c in cols)
        while trns and trns[-1] == 255:
            trns = trns[:-1]
        body = _chunk(b'IHDR', ihdr) + _chunk(b'PLTE', plte)
        if trns:
            body += _chunk(b'tRNS', trns)
    else:
        raw = bytearray()
        for y in range(img.h):
            raw.append(0)
            for c in img.px[y * img.w:(y + 1) * img.w]:
                raw += bytes(c if c is not None else (0, 0, 0, 0))
        body = _chunk(b'IHDR', struct.pack('>IIBBBBB', img.w, img.h, 8, 6, 0, 0, 0))
    body += _chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    return b'\x89PNG\r\n\x1a\n' + body + _chunk(b'IEND', b'')


def read_png(path):
    """Reads back what png_bytes writes (palette or RGBA, 8 bit or less, no interlace)."""
    data = open(path, 'rb').read()
    pos = 8
    ihdr = plte = trns = None
    idat = b''
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos + 4])
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', body)
        elif tag == b'PLTE':
            plte = body
        elif tag == b'tRNS':
            trns = body
        elif tag == b'IDAT':
            idat += body
    w, h, depth, ctype = ihdr[0], ihdr[1], ihdr[2], ihdr[3]
    raw = zlib.decompress(idat)
    img = Img(w, h)
    if ctype == 3:
        stride = (w * depth + 7) // 8
        per = 8 // depth
        for y in range(h):
            line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
            for x in range(w):
                b = line[x // per]
                v = (b >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)
                a = trns[v] if trns and v < len(trns) else 255
                c = tuple(plte[v * 3:v * 3 + 3]) + (a,)
                img.px[y * w + x] = c if a > 0 else None
    else:
        bpp = 4
        stride = w * bpp
        prev = bytearray(stride)
        for y in range(h):
            f = raw[y * (stride + 1)]
            line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                if f == 1:
                    line[i] = (line[i] + a) & 255
                elif f == 2:
                    line[i] = (line[i] + b) & 255
                elif f == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif f == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    line[i] = (line[i] + pr) & 255
            prev = line
            for x in range(w):
                px = tuple(line[x * 4:x * 4 + 4])
                img.px[y * w + x] = px if px[3] > 0 else None
    return img


class Out:
    """Collects files under one root; every writer goes through here."""

    def __init__(self, root):
        self.root = root
        self.written = []

    def path(self, rel):
        p = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def png(self, rel, img):
        with open(self.path(rel), 'wb') as f:
            f.write(png_bytes(img))
        self.written.append(rel)

    def text(self, rel, s):
        with open(self.path(rel), 'w', encoding='utf-8', newline='\n') as f:
            f.write(s)
        self.written.append(rel)

    def binary(self, rel, b):
        with open(self.path(rel), 'wb') as f:
            f.write(b)
        self.written.append(rel)
