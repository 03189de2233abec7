"""The desktop icon: the program's built-in 16x16 window icon
(src/gfx/builtin_art.cpp) drawn at the sizes desktops ask for, pixel for
pixel, and once as squares in SVG."""

import os
import re
import struct
import zlib

from .image import _chunk

# The window icon's own grid, read from the program's source so the two never
# drift apart; 'o' is outside the rounded corners.
def _read_icon_grid():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(here, "..", "..", "src", "gfx", "builtin_art.cpp")
    with open(source, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("kIcon = {"):]
    body = body[:body.index("};")]
    return tuple(re.findall(r'"([okwg]+)"', body))


GRID = _read_icon_grid()
COLOURS = {"k": (0, 0, 0), "w": (255, 255, 255), "g": (128, 128, 128)}
ART = len(GRID)
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def placement(size):
    """Whole-number scale and margin of the art in a square of `size` pixels:
    pixel art is only ever scaled by whole numbers, so a size that is not a
    multiple of 16 gets the largest such scale, centred."""
    scale = size // ART
    return scale, (size - ART * scale) // 2


def rgba_rows(size):
    scale, margin = placement(size)
    rows = []
    for y in range(size):
        row = bytearray(size * 4)  # transparent
        gy = (y - margin) // scale
        for x in range(size):
            gx = (x - margin) // scale
            if 0 <= gy < ART and 0 <= gx < ART and y >= margin and x >= margin:
                colour = COLOURS.get(GRID[gy][gx])
                if colour:
                    row[x * 4:x * 4 + 4] = bytes(colour + (255,))
        rows.append(bytes(row))
    return rows


def write_png(path, size):
    raw = b"".join(b"\0" + row for row in rgba_rows(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_chunk(b"IHDR", header))
        f.write(_chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(_chunk(b"IEND", b""))


def svg():
    """One rectangle per run of a colour in a row, on a 16-unit canvas."""
    rects = []
    for y, row in enumerate(GRID):
        x = 0
        while x < ART:
            ch = row[x]
            end = x
            while end < ART and row[end] == ch:
                end += 1
            if ch in COLOURS:
                fill = "#%02x%02x%02x" % COLOURS[ch]
                rects.append(f'  <rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{fill}"/>')
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{ART}" height="{ART}" '
            f'viewBox="0 0 {ART} {ART}" shape-rendering="crispEdges">\n'
            + "\n".join(rects) + "\n</svg>\n")


def write_icons(folder):
    """folder/NxN/quorvelin.png for every size and folder/scalable/quorvelin.svg."""
    for size in SIZES:
        out = os.path.join(folder, f"{size}x{size}")
        os.makedirs(out, exist_ok=True)
        write_png(os.path.join(out, "quorvelin.png"), size)
    out = os.path.join(folder, "scalable")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "quorvelin.svg"), "w", encoding="utf-8") as f:
        f.write(svg())
