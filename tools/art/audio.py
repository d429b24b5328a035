"""Every sound the audio manifest names, synthesised: oscillators, envelopes, noise, filters.

All output is 22050 Hz, 16-bit PCM mono WAV. Loops (music, ambience) end where they begin,
so the player's whole-file loop has no click.
"""
import io
import math
import random
import struct
import wave
import zlib

RATE = 22050
TAU = 2 * math.pi


def n(sec):
    return int(sec * RATE)


def silence(sec):
    return [0.0] * n(sec)


def osc(freq, sec, shape='sine', f_end=None, vib=0.0, vib_rate=5.0, phase=0.0):
    out = []
    ph = phase
    total = n(sec)
    for i in range(total):
        t = i / RATE
        f = freq if f_end is None else freq + (f_end - freq) * (i / max(1, total - 1))
        if vib:
            f *= 1 + vib * math.sin(TAU * vib_rate * t)
        ph += f / RATE
        x = ph % 1.0
        if shape == 'sine':
            v = math.sin(TAU * x)
        elif shape == 'square':
            v = 1.0 if x < 0.5 else -1.0
        elif shape == 'tri':
            v = 4 * abs(x - 0.5) - 1
        elif shape == 'saw':
            v = 2 * x - 1
        else:
            raise ValueError(shape)
        out.append(v)
    return out


def noise(sec, seed):
    r = random.Random(seed)
    return [r.uniform(-1, 1) for _ in range(n(sec))]


def env(sig, attack=0.005, decay=None, sustain=1.0, release=0.05, curve=1.0):
    """Attack, optional exponential-ish decay to sustain, release at the end."""
    total = len(sig)
    a, r = n(attack), n(release)
    out = []
    for i, v in enumerate(sig):
        g = 1.0
        if a and i < a:
            g = i / a
        elif decay:
            t = (i - a) / RATE
            g = sustain + (1 - sustain) * math.exp(-t / decay)
        if r and i > total - r:
            g *= max(0.0, (total - i) / r)
        out.append(v * (g ** curve))
    return out


def lowpass(sig, cutoff):
    rc = 1.0 / (TAU * cutoff)
    alpha = (1.0 / RATE) / (rc + 1.0 / RATE)
    out, y = [], 0.0
    for v in sig:
        y += alpha * (v - y)
        out.append(y)
    return out


def highpass(sig, cutoff):
    lp = lowpass(sig, cutoff)
    return [a - b for a, b in zip(sig, lp)]


def gain(sig, g):
    return [v * g for v in sig]


def mix(*sigs):
    length = max(len(s) for s in sigs)
    out = [0.0] * length
    for s in sigs:
        for i, v in enumerate(s):
            out[i] += v
    return out


def place(base, sig, at):
    """Adds sig into base starting at `at` seconds, growing base when needed."""
    start = n(at)
    if start + len(sig) > len(base):
        base.extend([0.0] * (start + len(sig) - len(base)))
    for i, v in enumerate(sig):
        base[start + i] += v
    return base


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def pluck(freq, sec, seed, damp=0.996):
    """Karplus-Strong string: a warm plucked note."""
    r = random.Random(seed)
    period = max(2, int(RATE / freq))
    buf = [r.uniform(-1, 1) for _ in range(period)]
    out = []
    for i in range(n(sec)):
        v = buf[i % period]
        nxt = buf[(i + 1) % period]
        buf[i % period] = damp * 0.5 * (v + nxt)
        out.append(v)
    return out


def note_hz(name):
    names = {'C': -9, 'D': -7, 'E': -5, 'F': -4, 'G': -2, 'A': 0, 'B': 2}
    semis = names[name[0]]
    i = 1
    if name[i:i + 1] == '#':
        semis += 1
        i += 1
    elif name[i:i + 1] == 'b':
        semis -= 1
        i += 1
    octave = int(name[i:])
    return 440.0 * 2 ** ((semis + (octave - 4) * 12) / 12)


def normalise(sig, peak=0.8):
    m = max((abs(v) for v in sig), default=0) or 1.0
    return [v * peak / m for v in sig]


def seamless(sig, fade_sec=0.25):
    """Folds the tail over the head so the end runs into the start."""
    f = n(fade_sec)
    body = sig[:len(sig) - f]
    tail = sig[len(sig) - f:]
    for i in range(f):
        t = i / f
        body[i] = body[i] * t + tail[i] * (1 - t)
    return body


def wav_bytes(sig):
    buf = io.BytesIO()
    with wave.open(buf, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', max(-32767, min(32767, int(round(v * 32767))))) for v in sig))
    return buf.getvalue()


# ---- effects ---------------------------------------------------------------------------------

def blip(f, sec, shape='sine', f_end=None, decay=None, vol=0.6):
    return gain(env(osc(f, sec, shape, f_end), 0.003, decay or sec / 3, 0.0, 0.01), vol)


def sfx(name):
    S = {}
    if name == 'ui_tap':
        return blip(1400, 0.05, 'sine', 1100, 0.015, 0.5)
    if name == 'ui_open':
        return seq(blip(660, 0.06, 'tri'), blip(990, 0.1, 'tri'))
    if name == 'ui_close':
        return seq(blip(880, 0.06, 'tri'), blip(587, 0.1, 'tri'))
    if name == 'coin':
        return seq(blip(988, 0.07, 'square', decay=0.05, vol=0.3), blip(1319, 0.22, 'square', decay=0.08, vol=0.3))
    if name == 'error':
        return seq(blip(311, 0.12, 'square', decay=0.1, vol=0.25), blip(233, 0.2, 'square', decay=0.12, vol=0.25))
    if name == 'notify':
        return mix(blip(880, 0.5, 'sine', decay=0.18), gain(blip(1320, 0.5, 'sine', decay=0.12), 0.5),
                   place(silence(0.1), blip(1175, 0.4, 'sine', decay=0.15, vol=0.4), 0.1))
    if name == 'level_up':
        out = silence(0.0)
        for i, nt in enumerate(['C5', 'E5', 'G5', 'C6']):
            place(out, blip(note_hz(nt), 0.35, 'tri', decay=0.15, vol=0.45), i * 0.09)
        return out
    if name == 'sparkle':
        out = silence(0.0)
        r = random.Random(11)
        for i in range(6):
            place(out, blip(r.uniform(1800, 3200), 0.12, 'sine', decay=0.04, vol=0.3), i * 0.05)
        return out
    if name == 'emote_pop':
        return blip(400, 0.1, 'sine', 950, 0.05, 0.6)
    if name == 'kiss':
        smack = gain(env(highpass(noise(0.05, 3), 1500), 0.001, 0.01, 0, 0.005), 0.5)
        return mix(smack, place(silence(0.02), blip(700, 0.15, 'sine', 1100, 0.06, 0.35), 0.02))
    if name == 'pickup':
        return blip(330, 0.14, 'tri', 760, 0.07, 0.5)
    if name == 'plant':
        thud = gain(env(lowpass(noise(0.18, 5), 400), 0.002, 0.05, 0, 0.02), 1.6)
        return mix(thud, blip(140, 0.15, 'sine', 90, 0.05, 0.4))
    if name == 'harvest':
        return mix(gain(env(pluck(note_hz('G4'), 0.35, 7), 0.001, 0.15, 0, 0.05), 0.6),
                   place(silence(0.0), gain(env(pluck(note_hz('D5'), 0.4, 8), 0.001, 0.15, 0, 0.05), 0.6), 0.08))
    if name in ('water', 'fill_water'):
        long = name == 'fill_water'
        out = gain(env(lowpass(noise(0.6 if long else 0.4, 9), 1200), 0.02, None, 1, 0.15), 0.25)
        r = random.Random(13 if long else 12)
        for i in range(10 if long else 6):
            f = r.uniform(500, 900) + (i * 60 if long else 0)
            place(out, blip(f, 0.05, 'sine', f * 1.6, 0.02, 0.3), r.uniform(0, 0.5 if long else 0.33))
        return out
    if name == 'splash':
        return gain(env(lowpass(noise(0.45, 14), 2500), 0.004, 0.12, 0, 0.05), 0.9)
    if name == 'eat':
        out = silence(0.0)
        for i in range(3):
            place(out, gain(env(highpass(noise(0.06, 20 + i), 900), 0.002, 0.02, 0, 0.01), 0.7), i * 0.11)
        return out
    if name == 'cook_sizzle':
        hiss = gain(env(highpass(noise(1.0, 21), 3000), 0.05, None, 1, 0.2), 0.35)
        r = random.Random(22)
        for _ in range(14):
            place(hiss, gain(env(noise(0.01, r.randrange(9999)), 0.001, 0.003, 0, 0.002), 0.5), r.uniform(0, 0.95))
        return hiss
    if name == 'clean_swish':
        sig = noise(0.25, 23)
        out, y = [], 0.0
        for i, v in enumerate(sig):
            a = 0.05 + 0.6 * math.sin(math.pi * i / len(sig))
            y += a * (v - y)
            out.append(y)
        return gain(env(out, 0.02, None, 1, 0.06), 0.9)
    if name == 'door':
        knock = mix(blip(110, 0.2, 'sine', 70, 0.06, 0.8), gain(env(lowpass(noise(0.08, 24), 600), 0.001, 0.02, 0, 0.01), 0.6))
        creak = gain(env(lowpass(osc(180, 0.25, 'saw', 260, 0.05, 30), 900), 0.03, None, 1, 0.05), 0.15)
        return seq(creak, knock)
    if name == 'footstep':
        return gain(env(lowpass(noise(0.07, 25), 700), 0.002, 0.015, 0, 0.01), 0.9)
    if name == 'footstep_wood':
        return mix(blip(190, 0.08, 'sine', 150, 0.02, 0.6), gain(env(highpass(noise(0.02, 26), 2000), 0.001, 0.004, 0, 0.002), 0.3))
    if name == 'thunder':
        base = lowpass(lowpass(noise(1.8, 27), 180), 240)
        crack = gain(env(lowpass(noise(0.3, 28), 1500), 0.002, 0.06, 0, 0.05), 0.6)
        return mix(gain(env(base, 0.05, 0.6, 0, 0.3), 3.2), crack)
    if name == 'fox':
        return seq(blip(700, 0.12, 'tri', 1150, 0.08, 0.45), silence(0.05), blip(900, 0.16, 'tri', 600, 0.1, 0.4))
    if name in ('bark', 'dog'):
        def woof(seed):
            tone = osc(330, 0.12, 'square', 190)
            nz = noise(0.12, seed)
            return gain(env(lowpass([a * 0.6 + b * 0.4 for a, b in zip(tone, nz)], 1400), 0.004, 0.04, 0, 0.02), 0.7)
        return seq(woof(30), silence(0.08), woof(31))
    if name in ('meow', 'cat'):
        a = osc(520, 0.2, 'saw', 820, 0.01, 6)
        b = osc(820, 0.25, 'saw', 560, 0.01, 6)
        return gain(env(lowpass(seq(a, b), 2200), 0.03, None, 1, 0.1), 0.4)
    if name == 'chicken':
        out = silence(0.0)
        for i, f in enumerate([620, 660, 820]):
            place(out, gain(env(lowpass(osc(f, 0.07, 'square', f * 0.8), 2500), 0.003, 0.03, 0, 0.01), 0.35), i * 0.11)
        return out
    if name == 'cow':
        sig = osc(118, 0.9, 'saw', 96, 0.015, 4)
        return gain(env(lowpass(lowpass(sig, 700), 900), 0.12, None, 1, 0.25), 0.7)
    if name == 'sheep':
        sig = osc(290, 0.6, 'saw', 260, 0.04, 11)
        return gain(env(lowpass(sig, 1600), 0.04, None, 1, 0.15), 0.45)
    if name == 'fish':
        return blip(620, 0.15, 'sine', 220, 0.06, 0.55)
    raise KeyError('no sound recipe for ' + name)


# ---- music -------------------------------------------------------------------------------------

THEMES = {
    # name: (beats per minute, chords, melody per bar, lead voice)
    'theme_day': (120, [['C3', 'E4', 'G4'], ['G2', 'D4', 'B3'], ['A2', 'C4', 'E4'], ['F2', 'A3', 'C4']],
                  [['E5', 'G5', 'A5', 'G5'], ['D5', 'B4', 'D5', 'G5'], ['C5', 'E5', 'A5', 'E5'], ['F5', 'E5', 'D5', 'C5']], 'pluck'),
    'theme_night': (84, [['A2', 'C4', 'E4'], ['F2', 'A3', 'C4'], ['C3', 'E3', 'G3'], ['G2', 'B3', 'D4']],
                    [['E5', None, 'C5', None], ['A4', None, 'C5', None], ['G4', None, 'E5', None], ['D5', None, 'B4', None]], 'sine'),
    'theme_town': (120, [['F2', 'A3', 'C4'], ['C3', 'E3', 'G3'], ['D3', 'F3', 'A3'], ['Bb2', 'D4', 'F4']],
                   [['C5', 'A4', 'C5', 'F5'], ['E5', 'G5', 'E5', 'C5'], ['D5', 'F5', 'A5', 'F5'], ['D5', 'C5', 'Bb4', 'C5']], 'tri'),
}


def theme(name):
    bpm, chords, melody, lead = THEMES[name]
    beat = 60.0 / bpm
    bars = len(chords)
    total = bars * 4 * beat
    out = silence(total + 1.0)
    seed = zlib.crc32(name.encode())
    for b, chord in enumerate(chords):
        t0 = b * 4 * beat
        # bass on beats 1 and 3
        for k in (0, 2):
            place(out, gain(env(osc(note_hz(chord[0]), beat * 1.6, 'tri'), 0.01, beat * 0.8, 0.2, 0.1), 0.32), t0 + k * beat)
        # soft pad of the upper chord notes
        for nt in chord[1:]:
            pad = env(osc(note_hz(nt), 4 * beat, 'sine', vib=0.003, vib_rate=4.5), 0.3, None, 1, 0.5)
            place(out, gain(pad, 0.09), t0)
        for k, nt in enumerate(melody[b]):
            if nt is None:
                continue
            f = note_hz(nt)
            if lead == 'pluck':
                v = gain(env(pluck(f, beat * 1.2, seed + b * 8 + k, 0.995), 0.002, beat * 0.6, 0, 0.05), 0.32)
            elif lead == 'sine':
                v = gain(env(osc(f, beat * 1.8, 'sine', vib=0.004), 0.04, beat, 0.3, 0.3), 0.26)
            else:
                v = gain(env(osc(f, beat * 0.9, 'tri'), 0.005, beat * 0.4, 0.1, 0.05), 0.22)
            place(out, v, t0 + k * beat)
        # a light shaker on the off-beats keeps the day and town themes moving
        if name != 'theme_night':
            for k in range(8):
                if k % 2:
                    hit = gain(env(highpass(noise(0.04, seed + b * 16 + k), 4000), 0.001, 0.01, 0, 0.01), 0.12)
                    place(out, hit, t0 + k * beat / 2)
    # fold the ring-out after the last bar back over the start, then cut at the loop length
    length = n(total)
    tail = out[length:]
    body = out[:length]
    for i, v in enumerate(tail):
        if i < len(body):
            body[i] += v
    return normalise(body, 0.7)


# ---- ambience ----------------------------------------------------------------------------------

def chirp(seed, f0=3000, count=3):
    r = random.Random(seed)
    out = silence(0.0)
    t = 0.0
    for _ in range(count):
        f = f0 * r.uniform(0.85, 1.2)
        place(out, blip(f, 0.08, 'sine', f * r.uniform(1.1, 1.5), 0.03, 0.35), t)
        t += r.uniform(0.08, 0.14)
    return out


def cricket(seed):
    out = silence(0.0)
    for i in range(4):
        place(out, gain(env(osc(4400, 0.025, 'sine'), 0.002, None, 1, 0.01), 0.18), i * 0.04)
    return out


def ambience(name):
    if name == 'rain':
        base = lowpass(noise(6.25, 40), 1800)
        drops = silence(6.25)
        r = random.Random(41)
        for _ in range(90):
            place(drops, gain(env(highpass(noise(0.01, r.randrange(99999)), 2500), 0.001, 0.003, 0, 0.003), 0.25), r.uniform(0, 6.1))
        return normalise(seamless(mix(gain(base, 1.0), drops)), 0.5)
    if name == 'night':
        bed = gain(lowpass(noise(6.25, 42), 300), 0.6)
        r = random.Random(43)
        for k in range(10):
            place(bed, cricket(k), r.uniform(0, 5.8))
        return normalise(seamless(bed), 0.35)
    if name == 'birds':
        bed = gain(lowpass(noise(6.25, 44), 500), 0.3)
        r = random.Random(45)
        for k in range(5):
            place(bed, chirp(46 + k, r.uniform(2400, 3600), r.randrange(2, 5)), r.uniform(0, 5.5))
        return normalise(seamless(bed), 0.4)
    if name == 'birds_oneshot':
        return normalise(seq(chirp(50, 3000, 4), silence(0.15), chirp(51, 3400, 2)), 0.6)
    if name == 'crickets_oneshot':
        out = silence(0.0)
        for k in range(5):
            place(out, cricket(60 + k), k * 0.22)
        return normalise(out, 0.5)
    raise KeyError('no sound recipe for ' + name)


def build(out, data):
    manifest = data['audio']
    for name, path in manifest.get('sfx', {}).items():
        out.binary(path, wav_bytes(normalise(sfx(name), 0.8)))
    for name, path in manifest.get('music', {}).items():
        out.binary(path, wav_bytes(theme(name)))
    for name, path in manifest.get('ambience', {}).items():
        out.binary(path, wav_bytes(ambience(name)))
