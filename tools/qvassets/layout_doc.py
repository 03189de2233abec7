"""The picture of the tileset sheet layout for the authors' guide: the
sprite and mask rows with their indices, the backdrop areas of menu style 1,
drawn at twice the sheet's scale with labels."""

from . import pixfont
from .image import BLACK, WHITE, Image

SCALE = 2
MARGIN = 40
LABEL = (20, 20, 40)
GRID = (120, 120, 140)

SPRITE_NAMES = {
    0: "PLAYER L", 1: "L STEP", 2: "L AIR", 3: "PLAYER R", 4: "R STEP", 5: "R AIR",
    6: "DEFEAT", 7: "BOUNCER", 8: "WALKER 0", 9: "WALKER 1", 10: "STOMPED",
    11: "EMPTY", 12: "WALL", 13: "HAZARD", 14: "GOAL", 15: "CODE 10", 16: "CODE 11",
}


def _label(img, x, y, text, colour=LABEL, scale=1):
    pixfont.draw_text(img, x, y, text, colour, scale)


def _centred(img, cx, y, text, colour=LABEL, scale=1):
    _label(img, cx - pixfont.text_width(text, scale) // 2, y, text, colour, scale)


def sheet_layout(example_sheet):
    """`example_sheet` is a sample game's sheet image (at least 17 tiles
    wide and 288 high) whose sprites and backdrops fill the diagram."""
    tiles = 17
    width = tiles * 32 * SCALE + 2 * MARGIN
    height = 288 * SCALE + 2 * MARGIN + 150
    img = Image(width, height, (244, 244, 248))
    ox, oy = MARGIN, MARGIN + 24
    _label(img, MARGIN, 12, "TILESET SHEET LAYOUT  (SHOWN AT 2X, COORDINATES IN SHEET PIXELS)", scale=2)

    area = example_sheet.crop(0, 0, tiles * 32, 288).scaled(SCALE)
    img.paste(area, ox, oy)
    # Grey out what the layout does not fix: the mask row from index 11 on.
    img.fill_rect(ox + 11 * 32 * SCALE, oy + 32 * SCALE, (tiles - 11) * 32 * SCALE, 32 * SCALE, (210, 210, 220))
    _centred(img, ox + 14 * 32 * SCALE, oy + 44 * SCALE, "NOT READ (FREE)", (90, 90, 110), 2)
    # Past the two backdrops the sheet is free for decorations and skin pictures.
    img.fill_rect(ox + 448 * SCALE, oy + 64 * SCALE, (tiles * 32 - 448) * SCALE, 224 * SCALE, (210, 210, 220))
    _centred(img, ox + (448 + (tiles * 32 - 448) // 2) * SCALE, oy + 170 * SCALE, "FREE", (90, 90, 110), 2)

    for i in range(tiles):
        x = ox + i * 32 * SCALE
        img.frame_rect(x, oy, 32 * SCALE, 32 * SCALE, GRID)
        if i <= 10:
            img.frame_rect(x, oy + 32 * SCALE, 32 * SCALE, 32 * SCALE, GRID)
        _centred(img, x + 32, oy - 10, str(i), LABEL)
    for i, name in SPRITE_NAMES.items():
        _centred(img, ox + i * 32 * SCALE + 32, oy - 20, name if i % 2 == 0 else "", (60, 60, 90))
        if i % 2:
            _centred(img, ox + i * 32 * SCALE + 32, oy - 28, name, (60, 60, 90))

    # Row captions at the left margin.
    _label(img, 4, oy + 28, "Y 0", LABEL)
    _label(img, 4, oy + 32 * SCALE + 28, "Y 32", LABEL)
    _label(img, 4, oy + 64 * SCALE + 4, "Y 64", LABEL)
    _label(img, 4, oy + 288 * SCALE - 8, "Y 288", LABEL)

    for x0, name in ((0, "TITLE BACKDROP (0,64)"), (224, "OPTIONS BACKDROP (224,64)")):
        x = ox + x0 * SCALE
        img.frame_rect(x, oy + 64 * SCALE, 224 * SCALE, 224 * SCALE, (230, 60, 60), 2)
        img.fill_rect(x + 4, oy + 64 * SCALE + 4, pixfont.text_width(name, 2) + 8, 20, WHITE)
        _label(img, x + 8, oy + 64 * SCALE + 8, name, (180, 30, 30), 2)
    # Where the program prints over the backdrops.
    for x0, y0, w, h in ((0 + 76, 64 + 118, 110, 102), (224 + 34, 64 + 106, 150, 112)):
        img.frame_rect(ox + x0 * SCALE, oy + y0 * SCALE, w * SCALE, h * SCALE, (255, 200, 0), 2)
    for x0, y0 in ((76, 118), (224 + 34, 106)):
        _label(img, ox + x0 * SCALE + 6, oy + (64 + y0) * SCALE + 6, "THE PROGRAM PRINTS", (255, 200, 0))
        _label(img, ox + x0 * SCALE + 6, oy + (64 + y0) * SCALE + 16, "THE MENU HERE", (255, 200, 0))

    legend_y = oy + 288 * SCALE + 16
    lines = [
        "ROW Y 0:  SPRITE OF TILE I AT (I*32, 0).  ROW Y 32:  MASK OF I = 0..10 AT (I*32, 32).",
        "MASK WHITE WHERE THE SPRITE IS SEE-THROUGH, BLACK WHERE IT IS SOLID; SPRITE BLACK WHERE SEE-THROUGH.",
        "MAP CODES: 0 EMPTY (11), 1 START (11), 2 WALL (12), 3 HAZARD (13), 4 BOUNCER (11), 5 WALKER (11),",
        "6 GOAL (14), ANY OTHER CODE N IS DRAWN WITH TILE N+5: CODE 10 -> 15, CODE 7 -> 12 (A WALL THAT IS NOT SOLID).",
        "MENU STYLE 1 NEEDS A SHEET OF AT LEAST 448 X 288.  MENU STYLE 2 TAKES ITS PICTURES FROM ANYWHERE ON THE SHEET.",
    ]
    for n, text in enumerate(lines):
        _label(img, MARGIN, legend_y + n * 14, text)
    # A mask-row legend swatch.
    sx = MARGIN
    sy = legend_y + len(lines) * 14 + 10
    img.fill_rect(sx, sy, 16, 16, WHITE)
    img.frame_rect(sx, sy, 16, 16, BLACK)
    _label(img, sx + 22, sy + 5, "SEE-THROUGH IN THE MASK")
    img.fill_rect(sx + 220, sy, 16, 16, BLACK)
    _label(img, sx + 242, sy + 5, "SOLID IN THE MASK")
    return img
