# Writes the prison kit's surface textures as tileable PNGs (no outside packages):
#   python3 make_kit_textures.py data/textures
# Every texture wraps at its edges, so the kit's world-laid textures (material.textureScale) run on
# from one wall or floor module to the next without a seam. The renderer mipmaps them on load.
import math, os, random, struct, sys, zlib

out = sys.argv[1]
N = 128


def png(name, px):
    channels = len(px[0][0])
    raw = b''.join(b'\x00' + bytes(c for p in row for c in p) for row in px)

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6 if channels == 4 else 2, 0, 0, 0)) \
        + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(os.path.join(out, name + '.png'), 'wb') as f:
        f.write(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def img(fn):
    return [[tuple(clamp(c) for c in fn(x, y)) for x in range(N)] for y in range(N)]


def value_noise(seed, cells):
    # Smooth noise on a lattice that wraps at the image edge.
    r = random.Random(seed)
    lattice = [[r.uniform(-1, 1) for _ in range(cells)] for _ in range(cells)]

    def f(x, y):
        gx, gy = x * cells / N, y * cells / N
        x0, y0 = int(gx) % cells, int(gy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = gx - int(gx), gy - int(gy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = lattice[y0][x0] + (lattice[y0][x1] - lattice[y0][x0]) * tx
        b = lattice[y1][x0] + (lattice[y1][x1] - lattice[y1][x0]) * tx
        return a + (b - a) * ty
    return f


def fractal(seed):
    octaves = [value_noise(seed + i, 4 << i) for i in range(4)]
    return lambda x, y: sum(o(x, y) / (1 << i) for i, o in enumerate(octaves)) / 1.875


grain_rng = random.Random(11)
grain = [[grain_rng.uniform(-1, 1) for _ in range(N)] for _ in range(N)]


def shade(base, k):
    return tuple(c * k for c in base)


def concrete(base, seed, stains=0.10):
    n = fractal(seed)

    def f(x, y):
        k = 1 + n(x, y) * stains + grain[y][x] * 0.04
        return shade(base, k)
    return f


# Poured concrete: walls, ceilings, the yard.
png('KitConcrete', img(concrete((150, 148, 142), 3)))

# Floor tiles: 4 x 4 tiles per repeat (one repeat a metre in the kit: 25 cm tiles) with grout.
tile_rng = random.Random(5)
tile_tone = [[tile_rng.uniform(-0.05, 0.05) for _ in range(4)] for _ in range(4)]
tile_n = fractal(21)


def tiles(x, y):
    t = N // 4
    gx, gy = x % t, y % t
    if gx < 2 or gy < 2:
        return shade((92, 92, 88), 1 + grain[y][x] * 0.05)
    k = 1 + tile_tone[y // t][x // t] + tile_n(x, y) * 0.05 + grain[y][x] * 0.02
    # A checker of two creams, as on an institution's floor.
    base = (196, 192, 178) if ((x // t) + (y // t)) % 2 == 0 else (150, 160, 150)
    return shade(base, k)


png('KitTiles', img(tiles))


# Painted wall: dark green dado to 1.2 m, a yellow stripe above it, cream to the ceiling. One repeat
# is the 3 m wall height, so the rows map to heights (the image's top row is the wall's top).
paint_n = fractal(31)


def stripe(x, y):
    h = (N - 1 - y) / N * 3.0  # metres above the floor
    if h < 1.15:
        base = (62, 92, 78)
    elif h < 1.3:
        base = (214, 176, 52)
    else:
        base = (206, 200, 182)
    k = 1 + paint_n(x, y) * 0.05 + grain[y][x] * 0.015
    if h < 0.12:
        base = (52, 50, 48)  # skirting
    return shade(base, k)


png('KitStripe', img(stripe))

# Brick: running bond, 8 courses per repeat (one repeat 0.5 m high in the kit), mortar lines.
brick_rng = random.Random(9)
brick_tone = [[brick_rng.uniform(-0.12, 0.12) for _ in range(4)] for _ in range(8)]
brick_n = fractal(41)


def brick(x, y):
    ch = N // 8  # course height
    row = y // ch
    bw = N // 2  # two bricks per course per repeat
    off = (bw // 2) if row % 2 else 0
    bx = (x + off) % N
    col = bx // bw
    if y % ch < 2 or bx % bw < 2:
        return shade((170, 164, 150), 1 + grain[y][x] * 0.06)
    k = 1 + brick_tone[row][col % 4] + brick_n(x, y) * 0.08 + grain[y][x] * 0.05
    return shade((150, 72, 52), k)


png('KitBrick', img(brick))

# Painted steel: bars, doors, lockers, cabinets, frames. Faint brushed streaks along u.
steel_n = value_noise(51, 8)


def steel(x, y):
    streak = math.sin(y * 0.9 + steel_n(x, y) * 3) * 0.02
    return shade((176, 180, 186), 1 + streak + grain[y][x] * 0.03 + steel_n(x, y) * 0.04)


png('KitMetal', img(steel))

# Wood: benches, tables, shelves. Rings along u, wrapped at the edges.
wood_n = fractal(61)


def wood(x, y):
    ring = math.sin((y / N) * 2 * math.pi * 6 + wood_n(x, y) * 2.5)
    k = 1 + ring * 0.08 + grain[y][x] * 0.03
    return shade((156, 112, 70), k)


png('KitWood', img(wood))

# Chain-link mesh for fences: diamonds of wire, clear between them (the fence's material has an
# alpha just below 1, so it is drawn blended and the holes show what is behind).
def chain(x, y):
    d1 = (x + y) % 32
    d2 = (x - y) % 32
    if d1 < 3 or d2 < 3:
        return (196, 200, 204, 255)
    return (0, 0, 0, 0)


png('KitChainLink', img(chain))
