"""Painting helpers for menu pictures: gradients, hanging rock, panels and
logos. The pictures stay calm where the program prints the menu words."""

from . import pixfont
from .image import Image, from_grid, grid_mask, vertical_gradient


def triangle_down(img, cx, top, half_width, length, colour, edge=None):
    """A hanging spike with its base on y = top."""
    for dy in range(length):
        w = int(round(half_width * (1 - dy / length)))
        img.fill_rect(cx - w, top + dy, 2 * w + 1, 1, colour)
        if edge is not None:
            img.put(cx - w - 1, top + dy, edge)
            img.put(cx + w + 1, top + dy, edge)


def triangle_up(img, cx, base, half_width, height, colour, edge=None):
    for dy in range(height):
        w = int(round(half_width * (dy / height)))
        img.fill_rect(cx - w, base - height + dy, 2 * w + 1, 1, colour)
        if edge is not None:
            img.put(cx - w - 1, base - height + dy, edge)
            img.put(cx + w + 1, base - height + dy, edge)


def panel(img, x, y, w, h, fill, border, light=None):
    """A flat panel with a one-pixel border and clipped corners."""
    img.fill_rect(x + 1, y + 1, w - 2, h - 2, fill)
    img.fill_rect(x + 2, y, w - 4, 1, border)
    img.fill_rect(x + 2, y + h - 1, w - 4, 1, border)
    img.fill_rect(x, y + 2, 1, h - 4, border)
    img.fill_rect(x + w - 1, y + 2, 1, h - 4, border)
    img.put(x + 1, y + 1, border)
    img.put(x + w - 2, y + 1, border)
    img.put(x + 1, y + h - 2, border)
    img.put(x + w - 2, y + h - 2, border)
    if light is not None:
        img.fill_rect(x + 2, y + 1, w - 4, 1, light)


def stamp(img, grid, palette, x, y, scale=2):
    """A grid picture drawn with its transparent cells left alone."""
    picture = from_grid(grid, palette, scale)
    opaque = grid_mask(grid, palette, scale)
    for yy in range(picture.height):
        for xx in range(picture.width):
            if opaque[yy][xx]:
                img.put(x + xx, y + yy, picture.get(xx, yy))


def stamp_image(img, picture, opaque, x, y):
    for yy in range(picture.height):
        for xx in range(picture.width):
            if opaque[yy][xx]:
                img.put(x + xx, y + yy, picture.get(xx, yy))


def logo(img, text, cy, scale, top, bottom, outline, shadow, cx=112):
    """A centred gradient word; returns its left x."""
    width = pixfont.text_width(text, scale)
    x = cx - width // 2
    pixfont.draw_text_gradient(img, x, cy, text, top, bottom, scale, outline=outline, shadow=shadow)
    return x


def sky(width, height, top, bottom):
    img = Image(width, height)
    vertical_gradient(img, 0, 0, width, height, top, bottom)
    return img


def dither_band(img, x, y, w, h, colour, step=2):
    """A checker of one colour over an area, an old way of showing a shade."""
    for yy in range(y, y + h):
        for xx in range(x + (yy % step), x + w, step):
            img.put(xx, yy, colour)

