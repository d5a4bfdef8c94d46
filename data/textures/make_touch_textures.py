# Draws the on-screen touch-control textures as RGBA PNGs (no outside packages):
#   python3 make_touch_textures.py data/textures
# Each button comes as NAME.png (released) and NAME_pressed.png. Shapes are drawn as coverage
# functions sampled 4x4 per pixel, so edges stay smooth when the UI scales them up.
import math, os, sys

from rgba_png import write_rgba_png

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
N = 128
SS = 4  # samples per pixel along each axis


def write_png(name, rgba):
    write_rgba_png(os.path.join(out, name + '.png'), N, N, rgba)


# ----- shapes: inside(x, y) in a 0..1 square, y down; each carries a bounding box to skip work -----

class Shape:
    def __init__(self, fn, box=(0, 0, 1, 1)):
        self.fn, self.box = fn, box

    def __call__(self, x, y):
        x0, y0, x1, y1 = self.box
        return x0 <= x <= x1 and y0 <= y <= y1 and self.fn(x, y)


def disc(cx, cy, r):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r0, r1):
    return Shape(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, (cx - r1, cy - r1, cx + r1, cy + r1))


def seg_dist2(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx - x, ay + t * dy - y
    return px * px + py * py


def capsule(ax, ay, bx, by, r):
    return Shape(lambda x, y: seg_dist2(x, y, ax, ay, bx, by) <= r * r,
                 (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def polygon(pts):
    def inside(x, y):
        c = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)))


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        qx = max(x0 + r - x, 0, x - (x1 - r))
        qy = max(y0 + r - y, 0, y - (y1 - r))
        return qx * qx + qy * qy <= r * r
    return Shape(inside, (x0, y0, x1, y1))


def arc(cx, cy, r0, r1, a0, a1):
    # Degrees, 0 to the right, counter-clockwise on screen (y down, so angles are flipped).
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r0 * r0 <= d2 <= r1 * r1):
            return False
        a = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        return (a - a0) % 360 <= (a1 - a0) % 360
    return Shape(inside, (cx - r1, cy - r1, cx + r1, cy + r1))


def union(*shapes):
    xs0 = min(s.box[0] for s in shapes); ys0 = min(s.box[1] for s in shapes)
    xs1 = max(s.box[2] for s in shapes); ys1 = max(s.box[3] for s in shapes)
    return Shape(lambda x, y: any(s(x, y) for s in shapes), (xs0, ys0, xs1, ys1))


def render(layers):
    """layers: list of (shape, (r, g, b, a)) painted in order; returns RGBA bytes."""
    px = bytearray(N * N * 4)
    step = 1.0 / (N * SS)
    for py in range(N):
        for pxi in range(N):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SS):
                y = (py * SS + sy + 0.5) * step
                for sx in range(SS):
                    x = (pxi * SS + sx + 0.5) * step
                    r = g = b = a = 0.0
                    for shape, (cr, cg, cb, ca) in layers:
                        if shape(x, y):
                            k = ca / 255.0
                            r = cr * k + r * (1 - k); g = cg * k + g * (1 - k); b = cb * k + b * (1 - k)
                            a = k + a * (1 - k)
                    acc[0] += r; acc[1] += g; acc[2] += b; acc[3] += a
            n = SS * SS
            a = acc[3] / n
            i = (py * N + pxi) * 4
            if a > 0:
                px[i] = min(255, int(acc[0] / n / a + 0.5))
                px[i + 1] = min(255, int(acc[1] / n / a + 0.5))
                px[i + 2] = min(255, int(acc[2] / n / a + 0.5))
            px[i + 3] = min(255, int(a * 255 + 0.5))
    return px


# ----- the look -----

WHITE = (245, 245, 240, 255)
SHADE = (20, 22, 28, 255)
BACK = (18, 20, 26, 150)
BACK_PRESSED = (235, 140, 40, 210)
RIM = (235, 235, 230, 220)
RIM_PRESSED = (255, 225, 170, 255)


def button(icon_layers, pressed):
    layers = [(disc(0.5, 0.5, 0.47), BACK_PRESSED if pressed else BACK),
              (ring(0.5, 0.5, 0.43, 0.48), RIM_PRESSED if pressed else RIM)]
    return layers + icon_layers


def fist():
    body = union(rrect(0.30, 0.36, 0.70, 0.72, 0.08), capsule(0.36, 0.70, 0.62, 0.74, 0.05))
    knuckles = [disc(0.345 + 0.104 * i, 0.36, 0.062) for i in range(4)]
    gaps = [capsule(0.397 + 0.104 * i, 0.33, 0.397 + 0.104 * i, 0.50, 0.010) for i in range(3)]
    thumb = capsule(0.30, 0.54, 0.55, 0.56, 0.062)
    thumb_line = capsule(0.30, 0.49, 0.52, 0.49, 0.010)
    return [(body, WHITE)] + [(k, WHITE) for k in knuckles] + [(g, SHADE) for g in gaps] \
        + [(thumb_line, SHADE), (thumb, WHITE), (capsule(0.62, 0.45, 0.62, 0.66, 0.008), SHADE)]


def sword():
    blade = polygon([(0.26, 0.26), (0.31, 0.22), (0.66, 0.55), (0.59, 0.61)])
    tip = polygon([(0.22, 0.22), (0.31, 0.22), (0.26, 0.27)])
    edge = capsule(0.28, 0.25, 0.61, 0.57, 0.008)
    guard = capsule(0.55, 0.70, 0.72, 0.53, 0.032)
    grip = capsule(0.66, 0.64, 0.76, 0.74, 0.030)
    pommel = disc(0.79, 0.77, 0.045)
    return [(blade, WHITE), (tip, WHITE), (edge, (150, 160, 170, 255)), (guard, WHITE), (grip, WHITE), (pommel, WHITE)]


def gun():
    slide = rrect(0.22, 0.34, 0.78, 0.47, 0.03)
    sight = rrect(0.25, 0.30, 0.30, 0.35, 0.01)
    grip = polygon([(0.56, 0.45), (0.76, 0.45), (0.80, 0.76), (0.63, 0.78)])
    guard = ring(0.52, 0.50, 0.055, 0.085)
    trigger = capsule(0.52, 0.47, 0.50, 0.55, 0.015)
    muzzle = rrect(0.20, 0.37, 0.26, 0.44, 0.01)
    return [(slide, WHITE), (sight, WHITE), (grip, WHITE),
            (polygon([(0.43, 0.47), (0.60, 0.47), (0.60, 0.50), (0.43, 0.50)]), WHITE),
            (Shape(lambda x, y: guard(x, y) and y > 0.47, guard.box), WHITE),
            (trigger, WHITE), (muzzle, SHADE), (capsule(0.60, 0.52, 0.72, 0.52, 0.008), SHADE),
            (capsule(0.61, 0.60, 0.74, 0.60, 0.008), SHADE), (capsule(0.62, 0.68, 0.76, 0.68, 0.008), SHADE)]


def draw_weapon():
    # A sword hilt standing out of its sheath, an arrow beside it: draw or put away the weapon.
    sheath = polygon([(0.42, 0.52), (0.58, 0.52), (0.58, 0.76), (0.50, 0.86), (0.42, 0.76)])
    band = capsule(0.43, 0.60, 0.57, 0.60, 0.012)
    guard = capsule(0.32, 0.47, 0.68, 0.47, 0.035)
    grip = rrect(0.465, 0.26, 0.535, 0.46, 0.015)
    pommel = disc(0.50, 0.24, 0.045)
    arrow = polygon([(0.76, 0.22), (0.86, 0.36), (0.79, 0.36), (0.79, 0.50), (0.73, 0.50), (0.73, 0.36), (0.66, 0.36)])
    return [(sheath, WHITE), (band, SHADE), (guard, WHITE), (grip, WHITE), (pommel, WHITE), (arrow, WHITE)]


def change():
    # Two arrows chasing each other round: the next weapon.
    a = arc(0.5, 0.5, 0.20, 0.27, 20, 160)
    b = arc(0.5, 0.5, 0.20, 0.27, 200, 340)
    head_a = polygon([(0.21, 0.39), (0.33, 0.48), (0.16, 0.52)])
    head_b = polygon([(0.79, 0.61), (0.67, 0.52), (0.84, 0.48)])
    return [(a, WHITE), (b, WHITE), (head_a, WHITE), (head_b, WHITE)]


def jump():
    arrow = polygon([(0.50, 0.18), (0.73, 0.44), (0.59, 0.44), (0.59, 0.62), (0.41, 0.62), (0.41, 0.44), (0.27, 0.44)])
    ground = rrect(0.28, 0.70, 0.72, 0.77, 0.03)
    return [(arrow, WHITE), (ground, WHITE)]


def stick_base():
    layers = [(disc(0.5, 0.5, 0.48), (18, 20, 26, 110)),
              (ring(0.5, 0.5, 0.44, 0.48), RIM),
              (ring(0.5, 0.5, 0.25, 0.265), (235, 235, 230, 90))]
    c, d, w = 0.5, 0.33, 0.07  # chevrons on the four sides
    for (dx, dy) in ((0, -1), (0, 1), (-1, 0), (1, 0)):
        tip = (c + dx * (d + 0.04), c + dy * (d + 0.04))
        px, py = -dy, dx
        left = (c + dx * d + px * w, c + dy * d + py * w)
        right = (c + dx * d - px * w, c + dy * d - py * w)
        layers.append((polygon([tip, left, right]), (245, 245, 240, 235)))
    return layers


def stick_knob():
    layers = [(disc(0.5, 0.5, 0.48), (60, 64, 72, 230)),
              (disc(0.5, 0.5, 0.42), (205, 208, 212, 255)),
              (disc(0.46, 0.45, 0.30), (228, 230, 233, 255)),
              (ring(0.5, 0.5, 0.44, 0.48), (250, 250, 245, 255))]
    return layers


def main():
    os.makedirs(out, exist_ok=True)
    write_png('touch_stick_base', render(stick_base()))
    write_png('touch_stick_knob', render(stick_knob()))
    for name, icon in (('touch_punch', fist), ('touch_sword', sword), ('touch_shoot', gun),
                       ('touch_draw', draw_weapon), ('touch_change', change), ('touch_jump', jump)):
        layers = icon()
        write_png(name, render(button(layers, False)))
        write_png(name + '_pressed', render(button(layers, True)))


if __name__ == '__main__':
    main()
