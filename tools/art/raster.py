"""A small vector rasteriser and PNG writer, standard library only.

Shapes are lists of contours (lists of (x, y) points in pixel units, y down). A fill
scans 4 sub-rows per pixel and covers each span exactly along the row, so edges come out
anti-aliased like 4x4 supersampling (better, horizontally). Subpaths are combined by the
non-zero winding rule unless even-odd is asked for: the helpers below all wind the same
way, so overlapping pieces join, and `reverse()` turns a contour into a hole.
"""
import math
import struct
import zlib

SUB = 4  # sub-rows per pixel


# ---------------------------------------------------------------- geometry helpers

def area(contour):
    s = 0.0
    n = len(contour)
    for i in range(n):
        x0, y0 = contour[i]
        x1, y1 = contour[(i + 1) % n]
        s += x0 * y1 - x1 * y0
    return s / 2


def orient(contour):
    """The contour wound the common way (positive area)."""
    return contour if area(contour) >= 0 else contour[::-1]


def reverse(contour):
    """The contour wound against the common way: a hole under the non-zero rule."""
    return orient(contour)[::-1]


def circle(cx, cy, r, n=None):
    n = n or max(24, int(r * 1.6))
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def ellipse(cx, cy, rx, ry, n=None):
    n = n or max(24, int(max(rx, ry) * 1.6))
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]


def arc_points(cx, cy, r, a0, a1, n=None):
    """Points along an arc from angle a0 to a1 (radians, y down so positive turns clockwise)."""
    n = n or max(8, int(abs(a1 - a0) * r / 2))
    return [(cx + r * math.cos(a0 + (a1 - a0) * i / n), cy + r * math.sin(a0 + (a1 - a0) * i / n))
            for i in range(n + 1)]


def rounded_polygon(points, radius):
    """The polygon with every corner rounded off by `radius` (a number or one per corner)."""
    n = len(points)
    radii = radius if isinstance(radius, (list, tuple)) else [radius] * n
    out = []
    for i in range(n):
        px, py = points[i]
        ax, ay = points[i - 1]
        bx, by = points[(i + 1) % n]
        r = radii[i]
        ux, uy = ax - px, ay - py
        vx, vy = bx - px, by - py
        lu, lv = math.hypot(ux, uy), math.hypot(vx, vy)
        if r <= 0 or lu == 0 or lv == 0:
            out.append((px, py))
            continue
        ux, uy, vx, vy = ux / lu, uy / lu, vx / lv, vy / lv
        cos_a = max(-1.0, min(1.0, ux * vx + uy * vy))
        alpha = math.acos(cos_a)
        if alpha < 1e-3 or alpha > math.pi - 1e-3:
            out.append((px, py))
            continue
        d = r / math.tan(alpha / 2)
        limit = min(lu, lv) * 0.5
        if d > limit:
            d = limit
            r = d * math.tan(alpha / 2)
        bx_, by_ = ux + vx, uy + vy
        lb = math.hypot(bx_, by_)
        h = r / math.sin(alpha / 2)
        cx, cy = px + bx_ / lb * h, py + by_ / lb * h
        t1 = (px + ux * d, py + uy * d)
        t2 = (px + vx * d, py + vy * d)
        a0 = math.atan2(t1[1] - cy, t1[0] - cx)
        a1 = math.atan2(t2[1] - cy, t2[0] - cx)
        delta = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi
        steps = max(3, int(abs(delta) * r / 1.5))
        for k in range(steps + 1):
            a = a0 + delta * k / steps
            out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def rounded_rect(x0, y0, x1, y1, r):
    return rounded_polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], r)


def regular_polygon(cx, cy, r, n, rotation=0.0):
    return [(cx + r * math.cos(rotation + 2 * math.pi * i / n), cy + r * math.sin(rotation + 2 * math.pi * i / n))
            for i in range(n)]


def star(cx, cy, r_out, r_in, n, rotation=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rotation + math.pi * i / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def bezier(p0, p1, p2, p3, n=32):
    pts = []
    for i in range(n + 1):
        t = i / n
        mt = 1 - t
        pts.append((mt ** 3 * p0[0] + 3 * mt * mt * t * p1[0] + 3 * mt * t * t * p2[0] + t ** 3 * p3[0],
                    mt ** 3 * p0[1] + 3 * mt * mt * t * p1[1] + 3 * mt * t * t * p2[1] + t ** 3 * p3[1]))
    return pts


def stroke(points, width, closed=False, caps=True):
    """A thick line along the points: one quad per segment, round joins and (optionally) caps."""
    r = width / 2
    out = []
    n = len(points)
    segs = n if closed else n - 1
    for i in range(segs):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % n]
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        nx, ny = -dy / length * r, dx / length * r
        out.append(orient([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    joints = range(n) if (closed or caps) else range(1, n - 1)
    for i in joints:
        out.append(orient(circle(points[i][0], points[i][1], r, n=max(16, int(r * 1.2)))))
    return out


def transform(contours, angle=0.0, scale=1.0, dx=0.0, dy=0.0, ox=0.0, oy=0.0):
    """Rotate (radians, about ox, oy) and scale, then move by dx, dy."""
    c, s = math.cos(angle), math.sin(angle)
    out = []
    for contour in contours:
        out.append([(ox + ((x - ox) * c - (y - oy) * s) * scale + dx,
                     oy + ((x - ox) * s + (y - oy) * c) * scale + dy) for x, y in contour])
    return out


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [0.0] * (width * height * 4)  # straight (not premultiplied) RGBA, 0..1

    def coverage(self, contours, evenodd=False):
        """(x0, y0, bw, bh, buffer) of coverage over the shapes' bounding box."""
        xs = [p[0] for c in contours for p in c]
        ys = [p[1] for c in contours for p in c]
        if not xs:
            return None
        x0 = max(0, int(math.floor(min(xs))))
        x1 = min(self.w, int(math.ceil(max(xs))) + 1)
        y0 = max(0, int(math.floor(min(ys))))
        y1 = min(self.h, int(math.ceil(max(ys))) + 1)
        if x1 <= x0 or y1 <= y0:
            return None
        bw, bh = x1 - x0, y1 - y0
        rows = [[] for _ in range(bh * SUB)]
        for contour in contours:
            n = len(contour)
            for i in range(n):
                ax, ay = contour[i]
                bx, by = contour[(i + 1) % n]
                if ay == by:
                    continue
                d = 1 if by > ay else -1
                lo, hi = (ay, by) if ay < by else (by, ay)
                s0 = max(0, int(math.ceil((lo - y0) * SUB - 0.5)))
                s1 = min(bh * SUB - 1, int(math.ceil((hi - y0) * SUB - 0.5)) - 1)
                k = (bx - ax) / (by - ay)
                for s in range(s0, s1 + 1):
                    y = y0 + (s + 0.5) / SUB
                    rows[s].append((ax + (y - ay) * k - x0, d))
        buf = [0.0] * (bw * bh)
        wgt = 1.0 / SUB
        for s, xs_ in enumerate(rows):
            if not xs_:
                continue
            xs_.sort()
            base = (s // SUB) * bw
            wind = 0
            start = 0.0
            for x, d in xs_:
                was = (wind & 1) if evenodd else (wind != 0)
                wind += d
                now = (wind & 1) if evenodd else (wind != 0)
                if not was and now:
                    start = x
                elif was and not now:
                    a = max(0.0, start)
                    b = min(float(bw), x)
                    if b <= a:
                        continue
                    ia, ib = int(a), int(b)
                    if ia == ib:
                        buf[base + ia] += (b - a) * wgt
                    else:
                        buf[base + ia] += (ia + 1 - a) * wgt
                        for i in range(base + ia + 1, base + ib):
                            buf[i] += wgt
                        if ib < bw:
                            buf[base + ib] += (b - ib) * wgt
        return x0, y0, bw, bh, buf

    def fill(self, contours, paint, evenodd=False, opacity=1.0):
        """Paint over the shapes: `paint` is (r, g, b[, a]) in 0..1 or a function (x, y) -> that."""
        cov = self.coverage(contours, evenodd)
        if cov is None:
            return
        x0, y0, bw, bh, buf = cov
        const = None if callable(paint) else (tuple(paint) + (1.0,))[:4]
        px = self.px
        for j in range(bh):
            for i in range(bw):
                c = buf[j * bw + i]
                if c <= 0.0:
                    continue
                if c > 1.0:
                    c = 1.0
                x, y = x0 + i, y0 + j
                r, g, b, a = const if const else (tuple(paint(x + 0.5, y + 0.5)) + (1.0,))[:4]
                a *= c * opacity
                if a <= 0.0:
                    continue
                k = (y * self.w + x) * 4
                da = px[k + 3]
                oa = a + da * (1 - a)
                f = da * (1 - a)
                px[k] = (r * a + px[k] * f) / oa
                px[k + 1] = (g * a + px[k + 1] * f) / oa
                px[k + 2] = (b * a + px[k + 2] * f) / oa
                px[k + 3] = oa

    def erase(self, contours, evenodd=False, amount=1.0):
        """Cut the shapes out of what is painted so far."""
        cov = self.coverage(contours, evenodd)
        if cov is None:
            return
        x0, y0, bw, bh, buf = cov
        for j in range(bh):
            for i in range(bw):
                c = min(1.0, buf[j * bw + i]) * amount
                if c > 0.0:
                    k = ((y0 + j) * self.w + x0 + i) * 4 + 3
                    self.px[k] *= (1 - c)

    def blit(self, other, dx, dy, background=None):
        """Composite another canvas at (dx, dy); used for the preview sheet."""
        for y in range(other.h):
            for x in range(other.w):
                k = (y * other.w + x) * 4
                a = other.px[k + 3]
                if a <= 0:
                    continue
                tx, ty = x + dx, y + dy
                if not (0 <= tx < self.w and 0 <= ty < self.h):
                    continue
                t = (ty * self.w + tx) * 4
                da = self.px[t + 3]
                oa = a + da * (1 - a)
                f = da * (1 - a)
                for c in range(3):
                    self.px[t + c] = (other.px[k + c] * a + self.px[t + c] * f) / oa
                self.px[t + 3] = oa

    def png(self):
        raw = bytearray()
        px = self.px
        for y in range(self.h):
            raw.append(0)  # filter type 0: the row as it is
            row = px[y * self.w * 4:(y + 1) * self.w * 4]
            for i in range(0, len(row), 4):
                a = row[i + 3]
                if a <= 0.0:
                    raw += b"\0\0\0\0"
                    continue
                raw += bytes(max(0, min(255, int(round(v * 255)))) for v in row[i:i + 4])
        return encode_png(self.w, self.h, bytes(raw))


def encode_png(width, height, raw_rows):
    """An 8-bit RGBA PNG from rows that already carry their filter byte."""
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw_rows, 9))
            + chunk(b"IEND", b""))


def hex_colour(s, a=1.0):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255, int(s[2:4], 16) / 255, int(s[4:6], 16) / 255, a)


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))
