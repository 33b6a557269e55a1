#!/usr/bin/env python3
"""Draws the game's perk icons, tutorial hand, UI glyphs and title emblem as RGBA PNGs, and
the application icon in the desktop icon theme's sizes.

    python3 tools/art/make_images.py [output dir]        (default: Resources/Images)
    python3 tools/art/make_images.py --preview sheet.png (also a contact sheet on the UI's
                                                          panel colour and on map colours)
    python3 tools/art/make_images.py --icons DIR         (the application icon under
                                                          DIR/hicolor/; default: packaging/icons)

Everything is drawn from code (tools/art/raster.py); the only random numbers are seeded,
so every run writes the same files.
"""
import math
import os
import random
import sys

from raster import (Canvas, arc_points, bezier, circle, ellipse, hex_colour, mix, orient, regular_polygon,
                    reverse, rounded_polygon, rounded_rect, star, stroke, transform)

WHITE = (1.0, 1.0, 1.0)
INK = hex_colour("#141722")  # outlines
PANEL = hex_colour("#1C2030")

# Where the hand's fingertip lands, as a fraction of the image from the top-left.
HAND_TIP = (0.30, 0.15)


def dilate(contours, r):
    """The shapes grown by r on every side (their fill plus a round-jointed stroke of each edge)."""
    out = list(contours)
    for c in contours:
        out += stroke(c, 2 * r, closed=True)
    return out


def linear(c0, c1, y0, y1, x0=None, x1=None):
    """A gradient from c0 to c1, vertical between y0 and y1 (or horizontal between x0 and x1)."""
    if x0 is not None:
        return lambda x, y: mix(c0, c1, (x - x0) / (x1 - x0))
    return lambda x, y: mix(c0, c1, (y - y0) / (y1 - y0))


def radial(cx, cy, stops):
    """stops: [(distance, colour), ...] in increasing distance."""
    def paint(x, y):
        d = math.hypot(x - cx, y - cy)
        if d <= stops[0][0]:
            return stops[0][1]
        for (d0, c0), (d1, c1) in zip(stops, stops[1:]):
            if d <= d1:
                return mix(c0, c1, (d - d0) / (d1 - d0))
        return stops[-1][1]
    return paint


def drop_shadow(cv, contours, dy=6, r=2, alpha=0.35):
    cv.fill(dilate(transform(contours, dy=dy), r), INK, opacity=alpha)


def sticker(cv, silhouette, line=7):
    """The perks' common frame: a soft light rim outside a dark outline, so a dark object
    reads on the dark panel and a light one on bright map colours."""
    cv.fill(dilate(silhouette, line + 4), hex_colour("#E9EDF5"), opacity=0.85)
    cv.fill(dilate(silhouette, line), INK)


# ---------------------------------------------------------------- perks (256 x 256)

def perk_bomb():
    cv = Canvas(256, 256)
    cx, cy, r = 116, 150, 80
    body = [orient(circle(cx, cy, r, n=160))]
    a = -math.pi / 4
    nx, ny = cx + math.cos(a) * (r - 6), cy + math.sin(a) * (r - 6)
    neck = transform([rounded_rect(-22, -18, 22, 18, 6)], angle=a + math.pi / 2, dx=nx, dy=ny)
    neck = [orient(c) for c in neck]
    top_x, top_y = nx + math.cos(a) * 16, ny + math.sin(a) * 16
    fuse_pts = bezier((top_x, top_y), (top_x + 10, top_y - 22), (top_x + 30, top_y - 20), (top_x + 34, top_y - 42), 24)
    fuse = stroke(fuse_pts, 11)
    tip = fuse_pts[-1]
    sticker(cv, body + neck + fuse)
    cv.fill(body, radial(cx - 30, cy - 34, [(0, hex_colour("#646C82")), (55, hex_colour("#2C303C")),
                                            (115, hex_colour("#101219"))]))
    # A crescent of light along the upper-left rim and a small specular spot.
    rim = [orient(circle(cx, cy, r - 8, n=140)), reverse(circle(cx + 9, cy + 9, r - 10, n=140))]
    cv.fill(rim, WHITE, opacity=0.16)
    cv.fill(transform([ellipse(0, 0, 17, 10)], angle=-math.pi / 4, dx=cx - 40, dy=cy - 40), WHITE, opacity=0.75)
    cv.fill([circle(cx - 58, cy - 14, 5)], WHITE, opacity=0.5)
    cv.fill(neck, linear(hex_colour("#A5AEC2"), hex_colour("#4A5164"), 0, 0, nx - 22, nx + 22))
    cv.fill(fuse, hex_colour("#D9B27C"))
    cv.fill(stroke(fuse_pts, 4), hex_colour("#F3D9AE"), opacity=0.7)
    # The spark: a soft glow, a yellow burst and a white-hot core.
    sx, sy = tip
    cv.fill([circle(sx, sy, 34)], radial(sx, sy, [(0, hex_colour("#FFC640", 0.55)), (34, hex_colour("#FF9A20", 0.0))]))
    cv.fill([star(sx, sy, 30, 11, 8, rotation=-math.pi / 8)], hex_colour("#FF9A1F"))
    cv.fill([star(sx, sy, 20, 8, 8)], hex_colour("#FFE14D"))
    cv.fill([circle(sx, sy, 6)], hex_colour("#FFFBE6"))
    return cv


def shield_outline(cx, top, w, h):
    half = w / 2
    shoulder = top + h * 0.08
    side_end = top + h * 0.46
    bottom = top + h
    right = bezier((cx + half, side_end), (cx + half, top + h * 0.72), (cx + half * 0.45, top + h * 0.88),
                   (cx, bottom), 20)
    left = [(2 * cx - x, y) for x, y in reversed(right)]
    pts = [(cx, top), (cx + half * 0.55, shoulder - h * 0.02), (cx + half, shoulder + h * 0.02)]
    pts += right[:-1] + [(cx, bottom)] + left[1:]
    pts += [(cx - half, shoulder + h * 0.02), (cx - half * 0.55, shoulder - h * 0.02)]
    radii = [10, 0, 14] + [0] * (len(right) - 1) + [10] + [0] * (len(left) - 1) + [14, 0]
    return orient(rounded_polygon(pts, radii))


def plus_sign(cx, cy, size, thick, r):
    h, t = size / 2, thick / 2
    pts = [(cx - t, cy - h), (cx + t, cy - h), (cx + t, cy - t), (cx + h, cy - t), (cx + h, cy + t),
           (cx + t, cy + t), (cx + t, cy + h), (cx - t, cy + h), (cx - t, cy + t), (cx - h, cy + t),
           (cx - h, cy - t), (cx - t, cy - t)]
    return orient(rounded_polygon(pts, [r, r, 3, r, r, 3, r, r, 3, r, r, 3]))


def perk_reinforce():
    cv = Canvas(256, 256)
    shield = [shield_outline(128, 30, 176, 200)]
    sticker(cv, shield)
    cv.fill(shield, linear(hex_colour("#5BE08A"), hex_colour("#1E8A4A"), 30, 230))
    inner = [shield_outline(128, 48, 142, 164)]
    cv.fill(inner, linear(hex_colour("#3FC873"), hex_colour("#23A056"), 48, 212))
    # Light on the upper-left half of the inner face.
    cv.fill(inner, lambda x, y: (1, 1, 1, 0.13 if x < 128 else 0.0))
    plus = [plus_sign(128, 124, 104, 36, 9)]
    drop_shadow(cv, plus, dy=5, r=1, alpha=0.35)
    cv.fill(dilate(plus, 4), INK, opacity=0.85)
    cv.fill(plus, linear(WHITE, hex_colour("#DDE6EE"), 72, 176))
    return cv


def up_arrow(cx, tip_y, head_w, head_h, shaft_w, bottom_y, r=6):
    h, s = head_w / 2, shaft_w / 2
    base = tip_y + head_h
    pts = [(cx, tip_y), (cx + h, base), (cx + s, base), (cx + s, bottom_y), (cx - s, bottom_y), (cx - s, base),
           (cx - h, base)]
    return orient(rounded_polygon(pts, [r, r, 3, r, r, 3, r]))


def perk_capacity():
    cv = Canvas(256, 256)
    box = [orient(rounded_rect(50, 122, 206, 226, 16))]
    lid = [orient(rounded_rect(38, 104, 218, 142, 12))]
    arrow = [up_arrow(128, 22, 112, 60, 44, 170, r=8)]
    sticker(cv, box + lid + arrow)
    cv.fill(box, linear(hex_colour("#F6A53A"), hex_colour("#C9661A"), 122, 226))
    # Two slats across the front.
    for y in (168, 198):
        cv.fill([rounded_rect(66, y - 4, 190, y + 4, 4)], hex_colour("#8E4310"), opacity=0.45)
    cv.fill(lid, linear(hex_colour("#FFD27A"), hex_colour("#F09A2E"), 104, 142))
    cv.fill([rounded_rect(48, 109, 208, 116, 4)], WHITE, opacity=0.35)
    drop_shadow(cv, arrow, dy=6, r=1, alpha=0.4)
    cv.fill(dilate(arrow, 5), INK)
    cv.fill(arrow, linear(WHITE, hex_colour("#D6E4F0"), 22, 170))
    return cv


# ---------------------------------------------------------------- tutorial hand (256 x 256)

def hand_parts(grow=0.0):
    """The hand in its own frame: index finger pointing straight up with its tip at (0, 0),
    three fingers curled to the right, the thumb out to the left, a cuff at the wrist.
    Every part is a round-capped stroke or a rounded box, so growing them by `grow` gives
    the outline."""
    g = grow
    parts = []
    parts += stroke([(0, 17), (0, 112)], 34 + 2 * g)                     # index finger
    for x, top, w in ((31, 92, 30), (59, 100, 28), (84, 112, 25)):       # curled fingers
        parts += stroke([(x, top + w / 2), (x, top + 46)], w + 2 * g)
    parts.append(orient(rounded_polygon([(-16 - g, 96 - g), (98 + g, 108 - g), (96 + g, 178 + g),
                                         (74 + g, 200 + g), (4 - g, 200 + g), (-18 - g, 170 + g)], 22 + g)))
    parts += stroke([(-4, 150), (-36, 118), (-44, 96)], 30 + 2 * g)       # thumb
    parts.append(orient(rounded_polygon([(-4 - g, 196 - g), (82 + g, 196 - g), (80 + g, 236 + g),
                                         (-2 - g, 236 + g)], 8 + g)))     # cuff
    return parts


def hand_detail():
    """Creases that separate the curled fingers and the thumb, drawn in soft grey."""
    lines = [stroke([(17, 104), (17, 128)], 3.5)]                       # index against the fist
    for x, top in ((45.5, 112), (72, 122)):                              # between the curled fingers
        lines.append(stroke([(x, top), (x, top + 26)], 3.5))
    lines.append(stroke(bezier((-20, 142), (-12, 150), (2, 156), (14, 152), 10), 3.5))  # thumb crease
    lines.append(stroke([(-2, 204), (80, 204)], 3.5))
    return lines


def hand():
    size = 256
    cv = Canvas(size, size)
    angle = -math.radians(28)  # lean the finger to point up and to the left
    scale = 0.86
    tx, ty = HAND_TIP[0] * size, HAND_TIP[1] * size

    def place(contours):
        return transform(contours, angle=angle, scale=scale, dx=tx, dy=ty)

    shadow = place(hand_parts(8))
    cv.fill(transform(shadow, dx=5, dy=7), INK, opacity=0.3)
    cv.fill(shadow, INK)
    body = place(hand_parts())
    # White with a little shading away from the light at the top-left.
    paint = lambda x, y: mix((1, 1, 1), hex_colour("#CFD6E2"), ((x - 60) * 0.4 + (y - 40)) / 260)
    cv.fill(body, paint)
    cv.fill(place([orient(rounded_polygon([(-4, 196), (82, 196), (80, 236), (-2, 236)], 8))]),
            linear(hex_colour("#7FB2F0"), hex_colour("#3C77C8"), 150, 230))
    for part in hand_detail():
        cv.fill(place(part), hex_colour("#8C95A8"), opacity=0.8)
    # A highlight down the index finger.
    cv.fill(place(stroke([(-7, 20), (-7, 80)], 6)), WHITE, opacity=0.9)
    return cv


# ---------------------------------------------------------------- UI glyphs (128 x 128, white)

def glyph():
    return Canvas(128, 128)


def g_pause():
    cv = glyph()
    for x in (36, 76):
        cv.fill([orient(rounded_rect(x - 12, 24, x + 16, 104, 9))], WHITE)
    return cv


def g_play():
    cv = glyph()
    cv.fill([orient(rounded_polygon([(34, 20), (108, 64), (34, 108)], 12))], WHITE)
    return cv


def g_retry():
    cv = glyph()
    cx, cy, r = 62, 68, 36
    a0, a1 = math.radians(-15), math.radians(265)
    cv.fill(stroke(arc_points(cx, cy, r, a0, a1, 80), 15), WHITE)
    # Arrowhead at the arc's end, at the top, pointing on round the circle (clockwise).
    ex, ey = cx + r * math.cos(a1), cy + r * math.sin(a1)
    tx, ty = -math.sin(a1), math.cos(a1)
    nx, ny = math.cos(a1), math.sin(a1)
    L, W = 26, 22
    head = [(ex + tx * L, ey + ty * L), (ex + nx * W - tx * 4, ey + ny * W - ty * 4),
            (ex - nx * W - tx * 4, ey - ny * W - ty * 4)]
    cv.fill([orient(rounded_polygon(head, [3, 4, 4]))], WHITE)
    return cv


def g_home():
    cv = glyph()
    roof = orient(rounded_polygon([(64, 14), (118, 62), (104, 62), (104, 108), (24, 108), (24, 62), (10, 62)],
                                  [8, 6, 2, 9, 9, 2, 6]))
    cv.fill([roof], WHITE)
    cv.erase([orient(rounded_rect(52, 74, 76, 120, 6))])
    return cv


def g_speed():
    cv = glyph()
    for x in (14, 62):
        cv.fill([orient(rounded_polygon([(x, 28), (x + 50, 64), (x, 100)], 9))], WHITE)
    return cv


def g_perks():
    cv = glyph()
    bolt = [(86, 4), (20, 78), (60, 78), (42, 124), (108, 46), (70, 46)]
    cv.fill([orient(rounded_polygon(bolt, [2, 5, 2, 2, 5, 2]))], WHITE)
    return cv


def g_chevron():
    cv = glyph()
    cv.fill(stroke([(26, 82), (64, 42), (102, 82)], 20), WHITE)
    return cv


def g_coin():
    """A gold coin, in its own colours (tint it white to keep them)."""
    cv = glyph()
    cx, cy = 64, 64
    cv.fill([circle(cx, cy, 54)], hex_colour("#9A5E0C"))
    cv.fill([circle(cx, cy, 50)], linear(hex_colour("#FFE27A"), hex_colour("#E59A1C"), 14, 114))
    cv.fill([circle(cx, cy, 38), reverse(circle(cx, cy, 32))], hex_colour("#B8720F"), opacity=0.55)
    cv.fill([circle(cx, cy, 32)], linear(hex_colour("#F6B638"), hex_colour("#FFD85E"), 32, 96))
    # A star stamped in the middle and a glint at the top-left.
    cv.fill([orient(rounded_polygon(star(cx, cy + 1, 22, 10, 5), 2))], hex_colour("#C27A10"), opacity=0.8)
    cv.fill([orient(rounded_polygon(star(cx, cy - 1, 22, 10, 5), 2))], hex_colour("#FFF0B0"))
    cv.fill(stroke(arc_points(cx, cy, 44, math.radians(190), math.radians(250), 20), 5), WHITE, opacity=0.7)
    return cv


def g_lock():
    cv = glyph()
    cv.fill(stroke(arc_points(64, 52, 24, math.pi, 2 * math.pi, 40) + [(88, 62)], 14, caps=True)
            + stroke([(40, 52), (40, 62)], 14), WHITE)
    cv.fill([orient(rounded_rect(24, 56, 104, 116, 12))], WHITE)
    cv.erase([orient(circle(64, 80, 9)), orient(rounded_polygon([(59, 82), (69, 82), (72, 100), (56, 100)], 3))])
    return cv


# ---------------------------------------------------------------- title emblem (1024 x 256)

def logo():
    w, h = 1024, 256
    cv = Canvas(w, h)
    rng = random.Random(1813)
    R = 38.0
    dx, dy = 1.5 * R, math.sqrt(3) * R
    seeds = [((150, 100), "#E5484D"), ((390, 170), "#3E7BEA"), ((630, 90), "#35B765"), ((880, 150), "#F2C230")]
    cells = []
    for col in range(-1, int(w / dx) + 2):
        for row in range(-1, int(h / dy) + 2):
            x = 512 + (col - int(w / dx) // 2) * dx
            y = 128 + (row - int(h / dy) // 2) * dy + (dy / 2 if col % 2 else 0)
            # A stretched superellipse gives the banner its outline; keep hexes well inside it.
            u, v = (x - 512) / 470, (y - 128) / 96
            if abs(u) ** 4 + abs(v) ** 2 > 1.0:
                continue
            best = min(range(len(seeds)), key=lambda i: math.hypot(x - seeds[i][0][0], (y - seeds[i][0][1]) * 1.6)
                       * (1 + 0.18 * math.sin(x * 0.031 + i * 2.1 + y * 0.05)))
            cells.append((x, y, best, rng.uniform(-0.06, 0.06)))
    hexes = [orient(rounded_polygon(regular_polygon(x, y, R - 2.5, 6), 5)) for x, y, _, _ in cells]
    # A dark backing under the whole emblem so the tile gaps read as borders.
    back = [orient(regular_polygon(x, y, R + 1.5, 6)) for x, y, _, _ in cells]
    cv.fill(transform(dilate(back, 4), dy=6), INK, opacity=0.35)
    cv.fill(dilate(back, 4), hex_colour("#141826"))
    for (x, y, owner, jitter), hx in zip(cells, hexes):
        base = hex_colour(seeds[owner][1])
        base = tuple(max(0.0, min(1.0, c * (1 + jitter))) for c in base[:3])
        top = mix(base, (1, 1, 1), 0.28)
        bottom = mix(base, (0, 0, 0), 0.22)
        cv.fill([hx], linear(top, bottom, y - R, y + R))
        inner = orient(rounded_polygon(regular_polygon(x, y - 2, R - 11, 6), 4))
        cv.fill([inner], mix(base, (1, 1, 1), 0.12), opacity=0.7)
    # Borders between territories: a bright seam where neighbouring tiles change owner.
    by_pos = {(round(x), round(y)): owner for x, y, owner, _ in cells}
    for x, y, owner, _ in cells:
        for k in range(6):
            a = math.pi / 6 + k * math.pi / 3
            nx, ny = x + math.cos(a) * dy, y + math.sin(a) * dy
            other = by_pos.get((round(nx), round(ny)))
            if other is not None and other != owner and k < 3:
                ex0, ey0 = x + math.cos(a - math.pi / 6) * R, y + math.sin(a - math.pi / 6) * R
                ex1, ey1 = x + math.cos(a + math.pi / 6) * R, y + math.sin(a + math.pi / 6) * R
                cv.fill(stroke([(ex0, ey0), (ex1, ey1)], 4), WHITE, opacity=0.85)
    return cv


# ---------------------------------------------------------------- application icon (square)

# The icon's name in the icon theme: the application id of the desktop entry.
APP_ID = "org.marchlands.Marchlands"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
# The title emblem's four territories, brought into a square: seven tiles around one.
ICON_OWNERS = [0, 0, 3, 2, 1, 1, 0]  # centre, then the ring from the top, clockwise
LOGO_COLOURS = ["#E5484D", "#3E7BEA", "#35B765", "#F2C230"]


def icon(size):
    """The emblem's tiles, seams and dark backing drawn straight at `size`, so small sizes stay
    crisp rather than being scaled down from a big one."""
    cv = Canvas(size, size)
    k = size / 256.0
    R = 43.0 * k
    dy = math.sqrt(3) * R
    c = size / 2.0
    cells = [(c, c - 2.0 * k)]
    for i in range(6):
        a = -math.pi / 2 + i * math.pi / 3
        cells.append((c + math.cos(a) * dy, c - 2.0 * k + math.sin(a) * dy))
    gap = max(0.75, 2.5 * k)
    back = [orient(regular_polygon(x, y, R + 1.5 * k, 6)) for x, y in cells]
    if size >= 24:
        cv.fill(transform(dilate(back, max(1.0, 4 * k)), dy=max(1.0, 5 * k)), INK, opacity=0.35)
    cv.fill(dilate(back, max(0.75, 4 * k)), hex_colour("#141826"))
    for (x, y), owner in zip(cells, ICON_OWNERS):
        base = hex_colour(LOGO_COLOURS[owner])
        top, bottom = mix(base, (1, 1, 1), 0.28), mix(base, (0, 0, 0), 0.22)
        hx = orient(rounded_polygon(regular_polygon(x, y, R - gap, 6), max(0.5, 5 * k)))
        cv.fill([hx], linear(top, bottom, y - R, y + R))
        if size >= 32:
            inner = orient(rounded_polygon(regular_polygon(x, y - 2 * k, R - 11 * k, 6), 4 * k))
            cv.fill([inner], mix(base, (1, 1, 1), 0.12), opacity=0.7)
    # A bright seam wherever neighbouring tiles belong to different territories; at the
    # smallest sizes it would only blur the tiles together.
    for i, (x, y) in enumerate(cells if size >= 24 else []):
        for j, (nx, ny) in enumerate(cells):
            if j <= i or ICON_OWNERS[i] == ICON_OWNERS[j] or math.hypot(nx - x, ny - y) > dy * 1.01:
                continue
            a = math.atan2(ny - y, nx - x)
            ex0, ey0 = x + math.cos(a - math.pi / 6) * R, y + math.sin(a - math.pi / 6) * R
            ex1, ey1 = x + math.cos(a + math.pi / 6) * R, y + math.sin(a + math.pi / 6) * R
            cv.fill(stroke([(ex0, ey0), (ex1, ey1)], max(1.0, 4 * k)), WHITE, opacity=0.85)
    return cv


def write_icons(folder):
    for size in ICON_SIZES:
        path = os.path.join(folder, "hicolor", "%dx%d" % (size, size), "apps", APP_ID + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(icon(size).png())
        print(path)


# The team marks of the colour-blind palette, for the screens' swatches: the shapes the game draws
# on the map (Team.cpp's TeamMarkOutline), white inside a dark rim so that a tint colours the
# inside and keeps the rim.
def mark_outline(name, r):
    def ring(n, start, outer, inner):
        pts = []
        for k in range(n):
            a = math.radians(start + 360.0 * k / n)
            rr = r * (outer if k % 2 == 0 else inner)
            pts.append((64 + rr * math.cos(a), 64 - rr * math.sin(a)))
        return pts

    def box(w, h):
        return [(64 - w * r, 64 - h * r), (64 + w * r, 64 - h * r), (64 + w * r, 64 + h * r), (64 - w * r, 64 + h * r)]

    if name == "Circle":
        return ring(48, 0, 1, 1)
    if name == "Triangle":
        return ring(3, 90, 1.25, 1.25)
    if name == "Square":
        return box(0.85, 0.85)
    if name == "Diamond":
        return ring(4, 0, 1.15, 1.15)
    if name == "Star":
        return ring(10, 90, 1.25, 0.55)
    if name == "Cross":
        a, b = 0.36 * r, 1.05 * r
        return [(64 + x, 64 - y) for x, y in [(-a, -b), (a, -b), (a, -a), (b, -a), (b, a), (a, a), (a, b), (-a, b),
                                               (-a, a), (-b, a), (-b, -a), (-a, -a)]]
    if name == "Bar":
        return box(1.1, 0.45)
    return ring(6, 0, 1, 1)  # Hexagon


MARKS = ["Circle", "Triangle", "Square", "Diamond", "Star", "Cross", "Bar", "Hexagon"]


def team_mark(name):
    def draw():
        cv = glyph()
        cv.fill([orient(mark_outline(name, 46))], hex_colour("#0D0F17"))
        cv.fill([orient(mark_outline(name, 36))], WHITE)
        return cv
    return draw


IMAGES = [
    ("PerkBomb", perk_bomb), ("PerkReinforce", perk_reinforce), ("PerkCapacity", perk_capacity), ("Hand", hand),
    ("Pause", g_pause), ("Play", g_play), ("Retry", g_retry), ("Home", g_home), ("Speed", g_speed),
    ("Perks", g_perks), ("ChevronUp", g_chevron), ("Coin", g_coin), ("Lock", g_lock), ("Logo", logo),
] + [("Mark" + m, team_mark(m)) for m in MARKS]


def preview(images, path):
    """Every image on the UI panel colour and on two map colours, side by side."""
    backs = [PANEL, hex_colour("#D8433B"), hex_colour("#3B8FD8"), hex_colour("#3CB371")]
    big = [c for n, c in images if c.w == 256]
    small = [c for n, c in images if c.w == 128]
    logos = [c for n, c in images if c.w > 256]
    width = max(len(big) * 256, len(small) * 128, 1024)
    height = len(backs) * 256 + 2 * 128 + 256 * len(logos)
    sheet = Canvas(width, height)
    y = 0
    for back in backs:
        sheet.fill([[(0, y), (width, y), (width, y + 256), (0, y + 256)]], back)
        for i, c in enumerate(big):
            sheet.blit(c, i * 256, y)
        y += 256
    for back in backs[:2]:
        sheet.fill([[(0, y), (width, y), (width, y + 128), (0, y + 128)]], back)
        for i, c in enumerate(small):
            sheet.blit(c, i * 128, y)
        y += 128
    for c in logos:
        sheet.fill([[(0, y), (width, y), (width, y + 256), (0, y + 256)]], PANEL)
        sheet.blit(c, 0, y)
        y += 256
    with open(path, "wb") as f:
        f.write(sheet.png())


def main():
    args = sys.argv[1:]
    sheet = None
    if "--preview" in args:
        i = args.index("--preview")
        sheet = args[i + 1]
        del args[i:i + 2]
    only = None
    if "--only" in args:
        i = args.index("--only")
        only = set(args[i + 1].split(","))
        del args[i:i + 2]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    icons = os.path.join(root, "packaging", "icons")
    if "--icons" in args:
        i = args.index("--icons")
        icons = args[i + 1]
        del args[i:i + 2]
        if not args and only is None:
            only = {"Icon"}  # --icons alone writes just the icons
    out = args[0] if args else os.path.join(root, "Resources", "Images")
    os.makedirs(out, exist_ok=True)
    done = []
    for name, make in IMAGES:
        if only and name not in only:
            continue
        cv = make()
        path = os.path.join(out, name + ".png")
        with open(path, "wb") as f:
            f.write(cv.png())
        done.append((name, cv))
        print(path)
    if only is None or "Icon" in only:
        write_icons(icons)
    if sheet:
        preview(done, sheet)
        print(sheet)


if __name__ == "__main__":
    main()
