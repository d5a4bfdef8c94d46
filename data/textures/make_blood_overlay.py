# Draws the red vignette the screen flashes when the player is hit, as an RGBA PNG (no outside
# packages):  python3 make_blood_overlay.py data/textures
# Clear in the middle so the fight stays readable, darkening red towards the edges, with a ragged
# rim of splashes so it reads as blood rather than a plain tint.
import math, os, random, sys

from rgba_png import write_rgba_png

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
W, H = 256, 144


def write_png(name, rgba):
    write_rgba_png(os.path.join(out, name + '.png'), W, H, rgba)


rng = random.Random(7)  # the same picture on every run
splashes = []
for _ in range(40):
    edge = rng.randrange(4)
    t = rng.random()
    x, y = [(t, 0), (t, 1), (0, t), (1, t)][edge]
    splashes.append((x, y, 0.03 + 0.07 * rng.random()))

px = bytearray(W * H * 4)
for j in range(H):
    for i in range(W):
        u, v = (i + 0.5) / W, (j + 0.5) / H
        # 0 in the middle, 1 in the corners, on an ellipse fitted to the screen
        r = math.hypot((u - 0.5) / 0.5, (v - 0.5) / 0.5) / math.sqrt(2)
        a = max(0.0, min(1.0, (r - 0.35) / 0.55)) ** 1.6
        for sx, sy, sr in splashes:
            d = math.hypot((u - sx) * W / H, v - sy)
            if d < sr:
                a = max(a, 0.85 * (1 - d / sr) ** 0.5)
        k = (j * W + i) * 4
        px[k:k + 4] = bytes((int(150 - 60 * a), 0, int(6 * (1 - a)), int(255 * min(1.0, a))))
write_png('BloodOverlay', px)
