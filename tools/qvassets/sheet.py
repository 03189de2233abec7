"""The tileset sheet: sprite row at y 0, masks of indices 0..10 at y 32,
backdrops or skin pictures from y 64."""

from . import actors
from .image import BLACK, WHITE, Image, from_grid, grid_mask, overlay

TILE = 32


class Sheet:
    def __init__(self, width, height, fill=BLACK):
        self.image = Image(width, height, fill)

    def put_actor(self, index, picture, opaque):
        """Sprite black where transparent; mask white there, black where opaque,
        so that (screen AND mask) XOR sprite shows the sprite over the screen."""
        x0 = index * TILE
        for y in range(TILE):
            for x in range(TILE):
                solid = opaque[y][x]
                self.image.put(x0 + x, y, picture.get(x, y) if solid else BLACK)
                self.image.put(x0 + x, TILE + y, BLACK if solid else WHITE)

    def put_tile(self, index, picture):
        self.image.paste(picture, index * TILE, 0)

    def tile(self, index):
        return self.image.crop(index * TILE, 0, TILE, TILE)

    def save(self, path):
        self.image.save_png(path)


def actor_picture(index, palettes):
    grid, mirrored = actors.actor_grids()[index]
    palette = palettes[actors.ACTOR_KIND[index]]
    picture = from_grid(grid, palette, scale=2)
    opaque = grid_mask(grid, palette, scale=2)
    if mirrored:
        picture = picture.mirrored()
        opaque = [list(reversed(row)) for row in opaque]
    return picture, opaque


def put_actors(sheet, palettes):
    for index in range(11):
        picture, opaque = actor_picture(index, palettes)
        sheet.put_actor(index, picture, opaque)


def tile_over(background, grid, palette):
    """A 32x32 tile: a 16x16 grid drawn at twice its size over the empty tile,
    so decorations sit on the same background as the empty cells."""
    top = from_grid(grid, palette, scale=2)
    return overlay(background, top, grid_mask(grid, palette, scale=2))


def tile_solid(grid, palette):
    return from_grid(grid, palette, scale=2, background=BLACK)
