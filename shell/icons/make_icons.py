#!/usr/bin/env python3
"""Draws Tessaroy's bundled tool bar icons, application icon and About picture.

The PNG files beside this script are its output and are committed, so a build needs
neither this script nor any image library: run it only after changing the artwork.

    python3 shell/icons/make_icons.py

Small icons are drawn from shapes with 4 x 4 supersampling (round things) or from
character grids (pixel work that has to sit on whole pixels). Plain Python only.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------------------
# PNG output


def write_png(path, width, height, pixels):
    """pixels: list of (r, g, b, a) floats 0..1, row by row from the top."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            r, g, b, a = pixels[y * width + x]
            if a <= 0:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(max(0, min(255, int(round(c * 255)))) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------------------------------
# Drawing


def rgb(hex_text, alpha=1.0):
    v = int(hex_text.lstrip("#"), 16)
    return ((v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255, alpha)


PALETTE = {
    "k": rgb("#1e1e24"),  # outline
    "d": rgb("#505058"),  # dark grey
    "g": rgb("#8c8c94"),  # grey
    "l": rgb("#c8c8d0"),  # light grey
    "w": rgb("#ffffff"),
    "y": rgb("#f6cf3a"),  # yellow
    "Y": rgb("#c48f1c"),  # dark yellow
    "b": rgb("#2f62c8"),  # blue
    "B": rgb("#8fb4ee"),  # light blue
    "r": rgb("#d8282a"),  # red
    "R": rgb("#8e1414"),  # dark red
    "G": rgb("#2f9e48"),  # green
    "H": rgb("#9bd99f"),  # light green
    "m": rgb("#c0603a"),  # martian soil
    "M": rgb("#8a3c24"),  # dark soil
    "o": rgb("#f08a24"),  # orange
}


class Canvas:
    SS = 4  # supersampling per axis

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (width * height)

    def _over(self, i, color, coverage):
        r, g, b, a = color
        a *= coverage
        if a <= 0:
            return
        R, G, B, A = self.px[i]
        out_a = a + A * (1 - a)
        if out_a <= 0:
            return
        mix = lambda s, d: (s * a + d * A * (1 - a)) / out_a
        self.px[i] = (mix(r, R), mix(g, G), mix(b, B), out_a)

    def fill(self, inside, color, box=None):
        """inside(x, y) -> bool over continuous coordinates; pixel (i, j) spans i..i+1."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        n = self.SS
        for j in range(y0, y1):
            for i in range(x0, x1):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if inside(i + (sx + 0.5) / n, j + (sy + 0.5) / n):
                            hits += 1
                if hits:
                    self._over(j * self.w + i, color, hits / (n * n))

    def grid(self, rows, palette=PALETTE, x=0, y=0):
        """Character grid; '.' and ' ' leave the pixel as it is."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in ". ":
                    continue
                xi, yj = x + i, y + j
                if 0 <= xi < self.w and 0 <= yj < self.h:
                    self._over(yj * self.w + xi, palette[ch], 1.0)

    def save(self, name):
        write_png(os.path.join(HERE, name), self.w, self.h, self.px)


# Shapes: predicates over continuous coordinates.


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for k in range(n):
            (xa, ya), (xb, yb) = points[k], points[(k + 1) % n]
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                hit = not hit
        return hit

    return inside


def segment(xa, ya, xb, yb, width):
    def inside(x, y):
        dx, dy = xb - xa, yb - ya
        t = ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)
        t = max(0.0, min(1.0, t))
        px, py = xa + t * dx - x, ya + t * dy - y
        return px * px + py * py <= (width / 2) ** 2

    return inside


def arc(cx, cy, r_in, r_out, a_from, a_to):
    """Ring part between angles in degrees, counter-clockwise on screen, 0 = right."""

    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r_in * r_in <= d2 <= r_out * r_out):
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        lo, hi = a_from % 360, a_to % 360
        return lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)

    return inside


def both(*shapes):
    return lambda x, y: all(s(x, y) for s in shapes)


def either(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def without(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def outlined(canvas, shape, inner, body, line="k"):
    canvas.fill(shape, PALETTE[line])
    canvas.fill(inner, PALETTE[body] if isinstance(body, str) else body)


def mirror(rows):
    return [row[::-1] for row in rows]


# ---------------------------------------------------------------------------------------
# Tool bar icons, by their index in the tool bar's image list

ICONS = {}


def icon(index, name):
    def register(draw):
        ICONS[index] = (name, draw)
        return draw

    return register


@icon(0, "open")
def _(c):
    c.grid([
        "................",
        "................",
        "..kkkk..........",
        ".kYYYYk.........",
        ".kYYYYYkkkkkk...",
        ".kYYYYYYYYYYYk..",
        ".kYYkkkkkkkkkkkk",
        ".kYYkyyyyyyyyyyk",
        ".kYkyyyyyyyyyyk.",
        ".kYkyyyyyyyyyyk.",
        ".kkyyyyyyyyyyk..",
        ".kkyyyyyyyyyyk..",
        ".kyyyyyyyyyyk...",
        ".kkkkkkkkkkkk...",
        "................",
        "................",
    ])


@icon(1, "save")
def _(c):
    c.grid([
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbwgggggwwbbk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbwgggggwwbbk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbblllllllbbk.",
        ".kbbblkklllllbk.",
        ".kbbblkklllllbk.",
        ".kbbblkklllllbk.",
        "..kkkkkkkkkkkkk.",
        "................",
    ])


@icon(2, "about")
def _(c):
    outlined(c, circle(8, 8, 7.2), circle(8, 8, 6.2), "b")
    c.grid([
        "................",
        "................",
        "................",
        "......wwww......",
        ".....ww..ww.....",
        "..........ww....",
        ".........ww.....",
        "........ww......",
        ".......ww.......",
        ".......ww.......",
        "................",
        ".......ww.......",
        ".......ww.......",
    ])


def double_triangle(c, colour):
    for x0 in (2.0, 8.0):
        c.fill(polygon([(x0, 3), (x0 + 6.5, 8), (x0, 13)]), PALETTE["k"])
        c.fill(polygon([(x0 + 1, 5), (x0 + 4.6, 8), (x0 + 1, 11)]), PALETTE[colour])


@icon(7, "scan-forward")
def _(c):
    double_triangle(c, "B")
    # The bar underneath tells the timed scan from a single step.
    c.fill(rect(1, 14, 15, 15), PALETTE["b"])


@icon(3, "scan-backward")
def _(c):
    inner = Canvas(16, 16)
    ICONS[7][1](inner)
    for j in range(16):
        for i in range(16):
            c.px[j * 16 + i] = inner.px[j * 16 + 15 - i]


def single_triangle_bar(c, colour):
    c.fill(polygon([(3, 3), (10, 8), (3, 13)]), PALETTE["k"])
    c.fill(polygon([(4, 5), (8.2, 8), (4, 11)]), PALETTE[colour])
    c.fill(rect(11, 3, 14, 13), PALETTE["k"])
    c.fill(rect(12, 4, 13, 12), PALETTE[colour])


@icon(8, "last")
def _(c):
    single_triangle_bar(c, "H")


@icon(4, "first")
def _(c):
    inner = Canvas(16, 16)
    single_triangle_bar(inner, "H")
    for j in range(16):
        for i in range(16):
            c.px[j * 16 + i] = inner.px[j * 16 + 15 - i]


@icon(5, "scan-stop")
def _(c):
    c.grid([
        "................",
        "................",
        "................",
        "...kkkkkkkkkk...",
        "...krrrrrrrrk...",
        "...krwrrrrrrk...",
        "...krrrrrrrrk...",
        "...krrrrrrrrk...",
        "...krrrrrrrrk...",
        "...krrrrrrrrk...",
        "...krrrrrrrrk...",
        "...kRRRRRRRRk...",
        "...kkkkkkkkkk...",
    ])


ARROW_RIGHT = [
    "................",
    "................",
    "........k.......",
    "........kk......",
    "........kGk.....",
    ".kkkkkkkkGGk....",
    ".kHHHHHHHHGGk...",
    ".kGGGGGGGGGGGk..",
    ".kGGGGGGGGGGGk..",
    ".kGGGGGGGGGGk...",
    ".kkkkkkkkGGk....",
    "........kGk.....",
    "........kk......",
    "........k.......",
    "................",
    "................",
]


@icon(6, "next")
def _(c):
    c.grid(ARROW_RIGHT)


@icon(15, "previous")
def _(c):
    c.grid(mirror(ARROW_RIGHT))


@icon(9, "exit")
def _(c):
    c.grid([
        "................",
        "..kkkkkkkk......",
        "..kMMMMMMk......",
        "..kMmmmmMk......",
        "..kMmmmmMk...k..",
        "..kMmmmmMk...kk.",
        "..kMmmmmkkkkkkrk",
        "..kMmmyrrrrrrrrk",
        "..kMmmmmkkkkkkrk",
        "..kMmmmmMk...kk.",
        "..kMmmmmMk...k..",
        "..kMmmmmMk......",
        "..kMMMMMMk......",
        "..kkkkkkkk......",
        "................",
        "................",
    ])


@icon(10, "despeckle")
def _(c):
    c.grid([
        "................",
        ".kkkkkkkkkkkkk..",
        ".kdddddddddddk..",
        ".kdwddddgddddk..",
        ".kddddwddddddk..",
        ".kdddddddddwdk..",
        ".kddwddddddddk..",
        ".kdddddddgdddk..",
        ".kdddddddddddk..",
        ".kdddddddddddk..",
        ".kkkkkkkkkkk....",
    ])
    # A sparkle: the specks are swept away.
    c.fill(polygon([(12, 7), (13, 10.2), (16, 11.5), (13, 12.8), (12, 16), (11, 12.8),
                    (8, 11.5), (11, 10.2)]), PALETTE["Y"])
    c.fill(polygon([(12, 8.6), (12.6, 10.9), (14.6, 11.5), (12.6, 12.1), (12, 14.4),
                    (11.4, 12.1), (9.4, 11.5), (11.4, 10.9)]), PALETTE["y"])


@icon(11, "original")
def _(c):
    c.grid([
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kBBBBBBBByyBBk.",
        ".kBBBBBBBByyBBk.",
        ".kBBBBBBBBBBBBk.",
        ".kBBBBdBBBBBBBk.",
        ".kBBBdddBBBBBBk.",
        ".kBBdddddBBdBBk.",
        ".kBdddddddddddk.",
        ".kmmmmmmmmmmmmk.",
        ".kmmmMmmmmmMmmk.",
        ".kkkkkkkkkkkkkk.",
        "................",
    ])


@icon(12, "view")
def _(c):
    outlined(c, circle(6.5, 6.5, 5.2), circle(6.5, 6.5, 3.9), rgb("#dcebff"))
    c.fill(circle(5.4, 5.2, 1.3), PALETTE["w"])
    c.fill(segment(10.2, 10.2, 14.2, 14.2, 3.2), PALETTE["k"])
    c.fill(segment(10.6, 10.6, 13.9, 13.9, 1.5), PALETTE["Y"])


@icon(27, "zoom-in")
def _(c):
    ICONS[12][1](c)
    c.fill(rect(4, 6, 9, 7), PALETTE["b"])
    c.fill(rect(6, 4, 7, 9), PALETTE["b"])


@icon(13, "print")
def _(c):
    c.grid([
        "................",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwggggwk....",
        "....kwwwwwwk....",
        "..kkkkkkkkkkkk..",
        ".kllllllllllllk.",
        ".kllllllllllGlk.",
        ".kllllllllllllk.",
        ".kggggggggggggk.",
        ".kggkkkkkkkkggk.",
        ".kkkwwwwwwwwkkk.",
        "...kwggggggwk...",
        "...kwwwwwwwwk...",
        "...kkkkkkkkkk...",
        "................",
    ])


@icon(14, "page-setup")
def _(c):
    c.grid([
        "..kkkkkkkkk.....",
        "..kwwwwwwwkk....",
        "..kwbbbbbwkwk...",
        "..kwb...bwkkkk..",
        "..kwb...bwwwwk..",
        "..kwb...bwwwwk..",
        "..kwbbbbbbbbwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kkkkkkkkkkkk..",
    ], x=0, y=0)
    for i, dx in enumerate((3, 5, 7, 9, 11, 13)):
        c.grid(["k" if i % 2 == 0 else "g"], x=dx, y=14)
    c.fill(rect(2, 13, 15, 14), PALETTE["g"])


@icon(16, "invert")
def _(c):
    c.fill(rect(1, 2, 15, 14), PALETTE["k"])
    c.fill(rect(2, 3, 8, 13), PALETTE["w"])
    c.fill(circle(5, 8, 2.4), PALETTE["k"])
    c.fill(circle(11, 8, 2.4), PALETTE["w"])


def sun(c, cx, cy, r, ray_in, ray_out, body, rays):
    for k in range(8):
        a = math.radians(k * 45)
        c.fill(segment(cx + ray_in * math.cos(a), cy + ray_in * math.sin(a),
                       cx + ray_out * math.cos(a), cy + ray_out * math.sin(a), 1.4),
               PALETTE[rays])
    outlined(c, circle(cx, cy, r), circle(cx, cy, r - 1), body, "Y" if body == "y" else "d")


def badge(c, plus, colour="k"):
    c.fill(rect(10, 13, 16, 15), PALETTE["w"])
    c.fill(rect(10.5, 13.5, 15.5, 14.5), PALETTE[colour])
    if plus:
        c.fill(rect(12, 10.5, 14, 16), PALETTE["w"])
        c.fill(rect(12.5, 11.5, 13.5, 16), PALETTE[colour])


@icon(17, "brightness-down")
def _(c):
    sun(c, 7, 7, 3.2, 4.4, 5.6, "Y", "g")
    c.fill(rect(9, 12, 16, 16), PALETTE["w"])
    c.fill(rect(9.5, 13.3, 15.5, 14.7), PALETTE["k"])


@icon(18, "brightness-up")
def _(c):
    sun(c, 7, 7, 3.6, 4.6, 6.8, "y", "o")
    c.fill(rect(9, 9, 16, 16), PALETTE["w"])
    c.fill(rect(9.5, 11.8, 15.5, 13.2), PALETTE["k"])
    c.fill(rect(11.8, 9.5, 13.2, 15.5), PALETTE["k"])


@icon(19, "toolbar")
def _(c):
    c.grid([
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbbbbbbbbbbbk.",
        ".kkkkkkkkkkkkkk.",
        ".kllllllllllllk.",
        ".klyylBBlGGlllk.",
        ".klyylBBlGGlllk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
    ])


@icon(20, "scan-pause")
def _(c):
    outlined(c, circle(8, 8, 7), circle(8, 8, 5.8), "w")
    for k in range(12):
        a = math.radians(k * 30)
        c.fill(circle(8 + 4.9 * math.cos(a), 8 + 4.9 * math.sin(a), 0.45), PALETTE["g"])
    c.fill(segment(8, 8, 8, 4, 1.3), PALETTE["k"])
    c.fill(segment(8, 8, 11, 9.5, 1.3), PALETTE["r"])


def contrast(c, light, dark, plus):
    c.fill(circle(7, 7, 6.2), PALETTE["k"])
    c.fill(both(circle(7, 7, 5.2), lambda x, y: x < 7), PALETTE[light])
    c.fill(both(circle(7, 7, 5.2), lambda x, y: x >= 7), PALETTE[dark])
    c.fill(rect(9, 9 if plus else 12, 16, 16), PALETTE["w"])
    c.fill(rect(9.5, 11.8 if plus else 13.3, 15.5, 13.2 if plus else 14.7), PALETTE["k"])
    if plus:
        c.fill(rect(11.8, 9.5, 13.2, 15.5), PALETTE["k"])


@icon(21, "contrast-down")
def _(c):
    contrast(c, "l", "g", plus=False)


@icon(22, "contrast-up")
def _(c):
    contrast(c, "w", "k", plus=True)


@icon(23, "close")
def _(c):
    outlined(c, rect(1, 1, 15, 15), rect(2, 2, 14, 14), "r", "R")
    c.fill(segment(5, 5, 11, 11, 2), PALETTE["w"])
    c.fill(segment(11, 5, 5, 11, 2), PALETTE["w"])


@icon(24, "stretch")
def _(c):
    heights = [2, 4, 7, 10, 8, 5, 3, 2]
    for k, hgt in enumerate(heights):
        x0 = 1 + k * 1.75
        c.fill(rect(x0, 14 - hgt, x0 + 1.5, 14), PALETTE["b"])
    c.fill(rect(0, 14, 16, 15), PALETTE["k"])
    # Arrows outward: the grey levels are spread over the whole range.
    c.fill(rect(3, 2.3, 13, 3.7), PALETTE["r"])
    c.fill(polygon([(0.5, 3), (4, 0.3), (4, 5.7)]), PALETTE["r"])
    c.fill(polygon([(15.5, 3), (12, 0.3), (12, 5.7)]), PALETTE["r"])


@icon(25, "image-info")
def _(c):
    c.grid([
        "kkkkkkkkkk......",
        "kwwwwwwwwk......",
        "kwkkkkkkwk......",
        "kwwwwwwwwk......",
        "kwkkkkkwwk......",
        "kwwwwwwwwk......",
        "kwkkkkkkwk......",
        "kwwwwwwwwk......",
        "kwkkkkwwwk......",
        "kwwwwwwwwk......",
        "kwkkkkkkwk......",
        "kwwwwwwwwk......",
        "kkkkkkkkkk......",
    ])
    outlined(c, circle(11, 11, 4.9), circle(11, 11, 3.9), "b")
    c.fill(rect(10.4, 10, 11.6, 14), PALETTE["w"])
    c.fill(rect(10.4, 7.6, 11.6, 8.8), PALETTE["w"])


def reduced(c, size):
    c.fill(rect(1, 1, 15, 15), PALETTE["k"])
    c.fill(rect(2, 2, 14, 14), PALETTE["l"])
    c.fill(rect(2, 2, 2 + size + 2, 2 + size + 2), PALETTE["k"])
    c.fill(rect(2, 2, 2 + size + 1, 2 + size + 1), PALETTE["b"])
    c.fill(rect(3, 3, 2 + size, 4), PALETTE["B"])


@icon(26, "half")
def _(c):
    reduced(c, 5)
    # Arrow toward the corner.
    c.fill(segment(12.5, 12.5, 9.5, 9.5, 1.3), PALETTE["r"])
    c.fill(polygon([(8.2, 8.2), (11.6, 8.6), (8.6, 11.6)]), PALETTE["r"])


@icon(30, "quarter")
def _(c):
    reduced(c, 2)
    c.fill(segment(12.5, 12.5, 7.5, 7.5, 1.3), PALETTE["r"])
    c.fill(polygon([(6.2, 6.2), (9.6, 6.6), (6.6, 9.6)]), PALETTE["r"])


@icon(28, "flip")
def _(c):
    c.grid([
        ".......kk.......",
        "......kbbk......",
        ".....kbbbbk.....",
        "....kbbbbbbk....",
        "....kkkbbkkk....",
        "......kbbk......",
        "................",
        "rr.rr.rr.rr.rr.r",
        "................",
        "......kBBk......",
        "....kkkBBkkk....",
        "....kBBBBBBk....",
        ".....kBBBBk.....",
        "......kBBk......",
        ".......kk.......",
        "................",
    ])


@icon(29, "rotate")
def _(c):
    c.fill(arc(8, 8.5, 3.6, 6.6, 120, 420), PALETTE["k"])
    c.fill(arc(8, 8.5, 4.4, 5.8, 126, 414), PALETTE["G"])
    # Head at the upper left end, pointing along the turn.
    c.fill(polygon([(0.6, 5.0), (7.8, 4.2), (3.6, 10.2)]), PALETTE["k"])
    c.fill(polygon([(2.2, 5.7), (6.2, 5.2), (3.8, 8.6)]), PALETTE["G"])


@icon(31, "folder-list")
def _(c):
    for k in range(4):
        y = 2 + k * 3.4
        c.fill(rect(1, y, 4, y + 2.4), PALETTE["k"])
        c.fill(rect(1.6, y + 0.6, 3.4, y + 1.8), PALETTE["y"])
        c.fill(rect(6, y + 0.7, 15 - (k % 2) * 3, y + 1.7), PALETTE["d"])


@icon(32, "missing-lines")
def _(c):
    c.grid([
        "kkkkkkkkkkkkkk..",
        "kglglglglglglk..",
        "klglglglglglgk..",
        "kkkkkkkkkkkkkk..",
        "klglglglglglgk..",
        "kglglglglglglk..",
        "kkkkkkkkkkkkkk..",
        "kglglglglglglk..",
        "klglglglglglgk..",
        "kkkkkkkkkkkkkk..",
    ], y=1)
    # The gaps fill in: green lines and a plus.
    c.fill(rect(1, 4, 13, 5), PALETTE["G"])
    c.fill(rect(1, 7, 13, 8), PALETTE["G"])
    c.fill(rect(8, 9, 16, 16), PALETTE["w"])
    c.fill(rect(9, 11.8, 15, 13.2), PALETTE["G"])
    c.fill(rect(11.3, 9.5, 12.7, 15.5), PALETTE["G"])


# ---------------------------------------------------------------------------------------
# Application icon and About picture


def orbit(cx, cy, r, front):
    """A thin dashed orbit around the planet; `front` picks the half in front of it."""
    rx, ry, width = r * 1.75, r * 0.5, max(0.45, r * 0.012)

    def inside(x, y):
        if (y >= cy) != front:
            return False
        d = math.hypot((x - cx) / rx, (y - cy) / ry)
        if abs(d - 1) * ry > width:
            return False
        a = math.degrees(math.atan2((y - cy) / ry, (x - cx) / rx)) % 360
        return a % 12 < 8

    return inside


def orbit_point(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * 1.75 * math.cos(a), cy + r * 0.5 * math.sin(a)


def planet(c, cx, cy, r, with_orbit=True):
    if with_orbit:
        c.fill(orbit(cx, cy, r, front=False), rgb("#8fa0c8", 0.8))
    c.fill(circle(cx, cy, r), rgb("#2a0e06"))
    # Shaded globe: lighter toward the upper left.
    def lit(x, y):
        return circle(cx, cy, r - max(0.6, r * 0.05))(x, y)

    steps = 6
    for s in range(steps):
        t = s / (steps - 1)
        shade = (0.55 + 0.45 * t)
        colour = (0.78 * shade, 0.38 * shade, 0.20 * shade, 1.0)
        off = r * 0.28 * t
        c.fill(both(lit, circle(cx - off, cy - off, r * (1 - 0.55 * t))), colour)
    # Dark plains and the polar cap.
    c.fill(both(lit, ellipse(cx + r * 0.15, cy + r * 0.1, r * 0.45, r * 0.14)), rgb("#6b2a14", 0.8))
    c.fill(both(lit, ellipse(cx - r * 0.35, cy + r * 0.4, r * 0.25, r * 0.12)), rgb("#6b2a14", 0.7))
    c.fill(both(lit, ellipse(cx - r * 0.1, cy - r * 0.93, r * 0.42, r * 0.16)), rgb("#f4f4f8"))
    if with_orbit:
        c.fill(orbit(cx, cy, r, front=True), rgb("#c8d4f0", 0.9))


def orbiter(c, x, y, s):
    """A small spacecraft: body and four solar panels in a cross."""
    c.fill(rect(x - 3.2 * s, y - 0.55 * s, x + 3.2 * s, y + 0.55 * s), rgb("#3a5fb0"))
    c.fill(rect(x - 0.55 * s, y - 3.2 * s, x + 0.55 * s, y + 3.2 * s), rgb("#3a5fb0"))
    c.fill(circle(x, y, 1.1 * s), rgb("#e8c860"))


def app_icon(size):
    c = Canvas(size, size)
    c.fill(circle(size / 2, size / 2, size / 2), rgb("#101828"))
    cx, cy, r = size * 0.48, size * 0.54, size * 0.30
    planet(c, cx, cy, r, with_orbit=size >= 32)
    if size >= 32:
        orbiter(c, *orbit_point(cx, cy, r, 25), size / 32)
    else:
        orbiter(c, size * 0.80, size * 0.22, size / 32)
    if size >= 32:
        for (sx, sy) in ((0.22, 0.2), (0.35, 0.12), (0.15, 0.72), (0.84, 0.7), (0.62, 0.1)):
            c.fill(circle(size * sx, size * sy, size / 40), rgb("#ffffff", 0.9))
    c.save("tessaroy-%d.png" % size)


def about_picture():
    w, h = 177, 145
    c = Canvas(w, h)
    c.fill(rect(0, 0, w, h), rgb("#080c1c"))
    seed = 7
    for _ in range(70):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sx = seed % w
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sy = seed % h
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        c.fill(circle(sx + 0.5, sy + 0.5, 0.35 + (seed % 5) * 0.12), rgb("#ffffff", 0.5 + (seed % 5) * 0.1))
    planet(c, 80, 84, 46)
    orbiter(c, *orbit_point(80, 84, 46, 25), 2.4)
    c.save("about.png")


def main():
    missing = [i for i in range(33) if i not in ICONS]
    assert not missing, "no artwork for %s" % missing
    for index in range(33):
        name, draw = ICONS[index]
        c = Canvas(16, 16)
        draw(c)
        c.save("%02d-%s.png" % (index, name))
    for size in (16, 32, 48):
        app_icon(size)
    about_picture()
    with open(os.path.join(HERE, "..", "icons.qrc"), "w") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
        for index in range(33):
            f.write("  <file>icons/%02d-%s.png</file>\n" % (index, ICONS[index][0]))
        for size in (16, 32, 48):
            f.write("  <file>icons/tessaroy-%d.png</file>\n" % size)
        f.write("  <file>icons/about.png</file>\n")
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
