"""RGB pictures as plain lists of pixels, written as PNG with zlib and struct."""

import struct
import zlib

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


class Image:
    def __init__(self, width, height, colour=BLACK):
        self.width = width
        self.height = height
        self.pixels = [colour] * (width * height)

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height and colour is not None:
            self.pixels[y * self.width + x] = colour

    def fill_rect(self, x, y, w, h, colour):
        for yy in range(max(0, y), min(self.height, y + h)):
            row = yy * self.width
            for xx in range(max(0, x), min(self.width, x + w)):
                self.pixels[row + xx] = colour

    def frame_rect(self, x, y, w, h, colour, thickness=1):
        self.fill_rect(x, y, w, thickness, colour)
        self.fill_rect(x, y + h - thickness, w, thickness, colour)
        self.fill_rect(x, y, thickness, h, colour)
        self.fill_rect(x + w - thickness, y, thickness, h, colour)

    def crop(self, x, y, w, h):
        out = Image(w, h)
        for yy in range(h):
            for xx in range(w):
                sx, sy = x + xx, y + yy
                if 0 <= sx < self.width and 0 <= sy < self.height:
                    out.pixels[yy * w + xx] = self.get(sx, sy)
        return out

    def paste(self, other, x, y):
        for yy in range(other.height):
            for xx in range(other.width):
                self.put(x + xx, y + yy, other.pixels[yy * other.width + xx])

    def scaled(self, factor):
        out = Image(self.width * factor, self.height * factor)
        for y in range(out.height):
            for x in range(out.width):
                out.pixels[y * out.width + x] = self.get(x // factor, y // factor)
        return out

    def mirrored(self):
        out = Image(self.width, self.height)
        for y in range(self.height):
            for x in range(self.width):
                out.pixels[y * self.width + x] = self.get(self.width - 1 - x, y)
        return out

    def copy(self):
        out = Image(self.width, self.height)
        out.pixels = list(self.pixels)
        return out

    def save_png(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # filter type None for every row
            for r, g, b in self.pixels[y * self.width:(y + 1) * self.width]:
                raw += bytes((r, g, b))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(_chunk(b"IHDR", header))
            f.write(_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(_chunk(b"IEND", b""))


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def from_grid(rows, palette, scale=1, background=None):
    """A picture from a character grid: each character names a palette colour;
    characters missing from the palette (and '.') show `background`."""
    height = len(rows)
    width = max(len(r) for r in rows)
    img = Image(width * scale, height * scale, BLACK)
    for y, row in enumerate(rows):
        for x in range(width):
            ch = row[x] if x < len(row) else "."
            colour = palette.get(ch, background)
            if colour is None:
                colour = background
            if colour is None:
                continue
            img.fill_rect(x * scale, y * scale, scale, scale, colour)
    return img


def grid_mask(rows, palette, scale=1):
    """Which pixels of a grid picture are opaque (characters in the palette)."""
    height = len(rows)
    width = max(len(r) for r in rows)
    opaque = [[False] * (width * scale) for _ in range(height * scale)]
    for y, row in enumerate(rows):
        for x in range(width):
            ch = row[x] if x < len(row) else "."
            if ch in palette and palette[ch] is not None:
                for dy in range(scale):
                    for dx in range(scale):
                        opaque[y * scale + dy][x * scale + dx] = True
    return opaque


def overlay(base, top, opaque):
    """`base` with the opaque pixels of `top` drawn over it."""
    out = base.copy()
    for y in range(top.height):
        for x in range(top.width):
            if opaque[y][x]:
                out.put(x, y, top.get(x, y))
    return out


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def vertical_gradient(img, x, y, w, h, top, bottom):
    for yy in range(h):
        img.fill_rect(x, y + yy, w, 1, lerp(top, bottom, yy / max(1, h - 1)))
