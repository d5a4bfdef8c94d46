# Writes the shop's outfit textures as small PNGs (no outside packages): python3 make_outfit_textures.py data/textures
import math, random, struct, sys, zlib, os

out = sys.argv[1]
N = 64

def png(path, px):
    raw = b''.join(b'\x00' + bytes(c for p in row for c in p) for row in px)
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 2, 0, 0, 0)) \
        + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(os.path.join(out, path + '.png'), 'wb').write(data)

def clamp(v): return max(0, min(255, int(v)))
def img(fn): return [[tuple(clamp(c) for c in fn(x, y)) for x in range(N)] for y in range(N)]

rng = random.Random(7)
noise = [[rng.uniform(-1, 1) for _ in range(N)] for _ in range(N)]

def fabric(base, amount=10):
    return lambda x, y: tuple(c + noise[y][x] * amount + (6 if (x + y) % 4 == 0 else 0) for c in base)

def blobs(palette, seed, cells=5):
    r = random.Random(seed)
    pts = [(r.uniform(0, N), r.uniform(0, N), r.randrange(len(palette))) for _ in range(cells * cells)]
    def f(x, y):
        best, col = 1e9, 0
        for px, py, c in pts:
            dx = min(abs(x - px), N - abs(x - px)); dy = min(abs(y - py), N - abs(y - py))
            d = dx * dx + dy * dy * 1.6
            if d < best: best, col = d, c
        b = palette[col]
        return tuple(v + noise[y][x] * 6 for v in b)
    return f

def stripes(a, b, width=8, vertical=False):
    return lambda x, y: tuple(v + noise[y][x] * 5 for v in (a if ((x if vertical else y) // width) % 2 == 0 else b))

def plaid(base, line1, line2):
    def f(x, y):
        c = list(base)
        if (x % 16) < 4: c = [(p + q) / 2 for p, q in zip(c, line1)]
        if (y % 16) < 4: c = [(p + q) / 2 for p, q in zip(c, line1)]
        if x % 16 == 10 or y % 16 == 10: c = list(line2)
        return tuple(v + noise[y][x] * 5 for v in c)
    return f

def denim(base):
    def f(x, y):
        twill = 12 if (x + 2 * y) % 6 < 2 else 0
        seam = -30 if x in (31, 32) else 0
        return tuple(v + twill + seam + noise[y][x] * 8 for v in base)
    return f

def shoe(upper, sole, lace=None):
    def f(x, y):
        if y >= 52: return tuple(v + noise[y][x] * 4 for v in sole)
        if lace and 24 <= x <= 40 and y < 40 and y % 8 < 2: return lace
        return tuple(v + noise[y][x] * 6 for v in upper)
    return f

orange = (236, 112, 24)
textures = {
    # Tops
    'TopPrisonOrange': fabric(orange),
    'TopStripes': stripes((235, 235, 228), (28, 28, 32)),
    'TopCamo': blobs([(86, 104, 58), (60, 72, 40), (122, 112, 78), (36, 40, 30)], 1),
    'TopFlannel': plaid((170, 30, 34), (40, 20, 24), (230, 200, 120)),
    # Bottoms
    'BottomPrisonOrange': fabric((224, 104, 20)),
    'BottomDenim': denim((52, 78, 128)),
    'BottomCamo': blobs([(120, 110, 80), (90, 84, 58), (150, 138, 104), (62, 58, 44)], 2),
    'BottomBlack': fabric((36, 36, 40), 6),
    # Shoes
    'ShoesBlack': shoe((30, 28, 28), (200, 200, 200)),
    'ShoesWhite': shoe((236, 236, 232), (60, 60, 66), (40, 80, 200)),
    'ShoesRed': shoe((200, 34, 40), (240, 240, 240), (250, 250, 250)),
    'ShoesBoots': shoe((112, 72, 40), (40, 30, 24)),
}
for name, fn in textures.items():
    png(name, img(fn))
print(len(textures), 'textures')
