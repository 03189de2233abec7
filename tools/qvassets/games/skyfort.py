"""Sky Fort: the third sample game. Its menus are a skin: every picture of
the title and options menus comes from the tileset sheet through the 17
skin rectangles of the extension block."""

from .. import looks, pixfont, qvg, scenes, sfx, tiles_skyfort as art, tunes
from ..actors import PLAYER_STAND, BOUNCER, WALKER_1
from ..image import from_grid, grid_mask
from ..mapart import join_sections
from ..sheet import Sheet, put_actors, tile_over, tile_solid
from ..skin import SkinPacker

FOLDER = "skyfort"
TITLE = "Sky Fort"

LEGEND = dict(qvg.BASE_LEGEND, **{"(": 10, ")": 11, "b": 12, "c": 13, "%": 14, "o": 15})

# # stone, ^ storm cloud, ( ) cloud, b banner, c chain, % inner wall and
# o window (both only background: the player walks in front of them).
DOCK = """
################
#...............
#...().......().
#...............
#...............
#.........()....
#...............
#...............
#...............
#...............
#...............
#...............
#.P..#......W...
#############...
#############^^^
################
"""

SKY_STEPS = """
####################
....................
......()............
....................
....................
..............()....
....................
....................
.........W..........
.......####.........
....................
####..........####..
b..b..........b..b..
....................
^^^^^^^^^^^^^^^^^^^^
####################
"""

FORT_GATE = """
##################
..................
..................
..................
......##########..
......#%%o%%%%%#..
......c%%%%%o%%c..
......c%%%%%%%%c..
......#%%o%%%%%#..
......#%%%%%%%%#..
......b%%%%%%%%b..
......#%%%%%%%%#..
..W.....%%%W%%%...
##################
##################
##################
"""

COURTYARD = """
####################
.#................#.
.#................#.
.#.....B..........#.
.#................#.
.#................#.
.#..........####..#.
.#................#.
.#...####.........#.
.#..........B.....#.
.#................#.
.#................#.
......W.......W.....
#########...########
#########^^^########
####################
"""

BATTLEMENTS = """
####################
....................
....................
..........#.#.#.#...
..........#######...
..........b.....b...
..........W.........
......#####.........
......b...b.........
......W.............
..#####.............
..b...b.............
....................
####################
####################
####################
"""

TOWER = """
##################
..#.............#.
..#.............#.
..#.............#.
..#.....B.......#.
..#.............#.
..#.............#.
..#..####.......#.
..#.........###.#.
..#.............#.
..#....B........#.
..#.............#.
..........W.......
#####...##########
#####^^^##########
##################
"""

KEEP = """
################
...............#
...............#
...............#
..........G....#
........######.#
........b....b.#
...............#
....####.......#
....b..b.......#
...............#
.###...........#
.b.b.......W.#.#
################
################
################
"""

MAP = join_sections(DOCK, SKY_STEPS, FORT_GATE, COURTYARD, BATTLEMENTS, TOWER, KEEP)

TIME_LIMIT = 4000
WALK_PERIOD = 4

PALETTE = [
    (250, 246, 236),  # band fill
    (40, 30, 60),     # outline and band edges
    (255, 255, 255),  # text
    (150, 150, 170),  # unavailable
    (80, 200, 90),    # ON (not shown: the skin draws the options)
    (230, 70, 70),    # OFF (likewise)
    (120, 160, 220),  # back buffer fill
]
PHYSICS = (4, 8, 14, 11)


# --- the skin ---------------------------------------------------------------

TITLE_ITEMS = ["START", "LOAD", "OPEN", "OPTION", "EXIT"]
TITLE_ROW_Y = [102, 124, 146, 168, 190]
OPTION_ROWS = ["SOUND", "BGM", "OK"]
OPTION_ROW_Y = [112, 138, 172]

TEXT = (255, 255, 255)
TEXT_HL = (255, 226, 70)
TEXT_OFF = (150, 150, 168)
OUTLINE = (40, 30, 60)
ON = (110, 230, 110)
OFF = (255, 100, 90)

TITLE_PLATE = (8, 8, 208, 208)        # x, y, w, h on the screen
OPTIONS_PLATE = (24, 16, 176, 192)
TITLE_STRIP = (48, -4, 128, 22)       # row strips: x, offset from the row's y, w, h
OPTION_STRIP = (36, -5, 152, 24)


def background():
    img = scenes.sky(224, 224, (120, 180, 250), (214, 238, 255))
    for x, y in ((6, 36), (150, 20), (120, 150), (-10, 120)):
        scenes.stamp(img, art.CLOUD_LEFT, art.CLOUD_PALETTE, x, y)
        scenes.stamp(img, art.CLOUD_RIGHT, art.CLOUD_PALETTE, x + 32, y)
    # A far fort on the horizon.
    far = (150, 176, 214)
    img.fill_rect(0, 204, 224, 20, far)
    for x in range(0, 224, 16):
        img.fill_rect(x, 198, 8, 6, far)
    img.fill_rect(20, 176, 24, 28, far)
    img.fill_rect(180, 170, 28, 34, far)
    for x in (20, 28, 36, 180, 188, 196, 204):
        img.fill_rect(x, 170 if x < 100 else 164, 5, 6, far)
    return img


def _word(img, text, y, colour, cx=112, scale=2):
    x = cx - pixfont.text_width(text, scale) // 2
    pixfont.draw_text(img, x, y, text, colour, scale, outline=OUTLINE)
    return x


def _arrows(img, left, right, y, colour):
    pixfont.draw_text(img, left - 16, y, ">", colour, 2, outline=OUTLINE)
    pixfont.draw_text(img, right + 6, y, "<", colour, 2, outline=OUTLINE)


def _plate(img, x, y, w, h):
    scenes.panel(img, x, y, w, h, (92, 86, 120), (40, 30, 60), light=(150, 144, 180))
    scenes.dither_band(img, x + 3, y + 3, w - 6, h - 6, (100, 94, 130), step=4)


def title_screen(highlight=None, load_grey=False):
    img = background()
    scenes.logo(img, "SKY", 14, 5, (255, 250, 210), (255, 170, 40), OUTLINE, (70, 60, 110))
    scenes.logo(img, "FORT", 54, 5, (255, 250, 210), (255, 170, 40), OUTLINE, (70, 60, 110))
    _plate(img, 46, 94, 132, 118)
    for row, (label, y) in enumerate(zip(TITLE_ITEMS, TITLE_ROW_Y)):
        grey = row == 1 and load_grey
        lit = row == highlight
        colour = TEXT_OFF if grey else (TEXT_HL if lit else TEXT)
        x = _word(img, label, y, colour)
        if lit:
            _arrows(img, x, x + pixfont.text_width(label, 2), y, TEXT_OFF if grey else TEXT_HL)
    hero = from_grid(PLAYER_STAND, looks.HERO, scale=2)
    scenes.stamp_image(img, hero, grid_mask(PLAYER_STAND, looks.HERO, 2), 10, 168)
    scenes.stamp(img, BOUNCER, looks.SPIKEBALL_PURPLE, 184, 110)
    scenes.stamp(img, WALKER_1, looks.BEETLE_RED, 182, 172)
    return img


def options_screen(highlight=None, sound_on=True, bgm_on=True):
    img = background()
    _plate(img, 30, 58, 164, 142)
    scenes.logo(img, "OPTION", 24, 3, (255, 250, 210), (255, 170, 40), OUTLINE, (70, 60, 110))
    values = [sound_on, bgm_on, None]
    for row, (label, y) in enumerate(zip(OPTION_ROWS, OPTION_ROW_Y)):
        lit = row == highlight
        colour = TEXT_HL if lit else TEXT
        if values[row] is None:
            x = _word(img, label, y, colour)
            if lit:
                _arrows(img, x, x + pixfont.text_width(label, 2), y, TEXT_HL)
            continue
        pixfont.draw_text(img, 60, y, label, colour, 2, outline=OUTLINE)
        on = values[row]
        pixfont.draw_text(img, 140, y, "ON" if on else "OFF", ON if on else OFF, 2, outline=OUTLINE)
        if lit:
            pixfont.draw_text(img, 44, y, ">", TEXT_HL, 2, outline=OUTLINE)
    img.fill_rect(44, 160, 136, 1, (60, 52, 90))
    return img


def build_skin(sheet_image):
    """Slot pictures in the order of their slot numbers."""
    packer = SkinPacker(sheet_image)
    packer.add(0, background(), 0, 0, 224, 224)
    packer.add(1, title_screen(), *TITLE_PLATE)

    def title_strip(slot, row, **state):
        sx, dy, w, h = TITLE_STRIP
        packer.add(slot, title_screen(**state), sx, TITLE_ROW_Y[row] + dy, w, h)

    title_strip(2, 0, highlight=0)
    title_strip(3, 1, load_grey=True)
    title_strip(4, 1, highlight=1, load_grey=True)
    title_strip(5, 1, highlight=1)
    title_strip(6, 2, highlight=2)
    title_strip(7, 3, highlight=3)
    title_strip(8, 4, highlight=4)
    packer.add(9, options_screen(), *OPTIONS_PLATE)

    def option_strip(slot, row, **state):
        sx, dy, w, h = OPTION_STRIP
        packer.add(slot, options_screen(**state), sx, OPTION_ROW_Y[row] + dy, w, h)

    option_strip(10, 0, sound_on=False)
    option_strip(11, 0, highlight=0, sound_on=False)
    option_strip(12, 0, highlight=0)
    option_strip(13, 1, bgm_on=False)
    option_strip(14, 1, highlight=1, bgm_on=False)
    option_strip(15, 1, highlight=1)
    option_strip(16, 2, highlight=2)
    return packer.all_rects()


# --- sheet, game file, sounds, tune -----------------------------------------

ACTOR_LOOKS = {"player": looks.HERO, "walker": looks.BEETLE_RED, "bouncer": looks.SPIKEBALL_PURPLE}


def _built():
    s = Sheet(28 * 32, 288)
    put_actors(s, ACTOR_LOOKS)
    sky = from_grid(art.EMPTY, {"+": art.SKY_SPECK}, scale=2, background=art.SKY)
    s.put_tile(11, sky)
    s.put_tile(12, tile_solid(art.WALL, art.WALL_PALETTE))
    s.put_tile(13, tile_over(sky, art.HAZARD, art.HAZARD_PALETTE))
    s.put_tile(14, tile_over(sky, art.GOAL, art.GOAL_PALETTE))
    for code, (grid, palette) in art.DECORATIONS.items():
        s.put_tile(code + 5, tile_over(sky, grid, palette))
    rects = build_skin(s.image)
    return s, rects


def sheet():
    return _built()[0]


def game():
    return {
        "title": TITLE,
        "note": "Sample game 3: a skinned title and options menu",
        "tileset": "tiles.png",
        "time_limit": TIME_LIMIT,
        "walk_period": WALK_PERIOD,
        "jump": "jump.wav", "stomp": "stomp.wav", "clear": "clear.wav", "miss": "miss.wav",
        "tune": "tune.mid",
        "rows": qvg.parse_map(MAP, LEGEND),
        "extension": {
            "custom": 1, "style": 2, "palette": PALETTE, "physics": PHYSICS,
            "menu_sounds": ("cursor.wav", "decide.wav"),
            "skin_keyword": "Skin", "skin": _built()[1],
        },
    }


def sounds():
    return {
        "jump.wav": sfx.jump(duty=0.125, low=330.0, high=990.0),
        "stomp.wav": sfx.stomp(duty=0.125, pitch=620.0),
        "clear.wav": sfx.clear(["D5", "F#5", "A5", "D6", "A5", "D6", "F#6", "A6"], step=0.09,
                               duty=0.125, bass=["D3", "A3", "D4", "D4"]),
        "miss.wav": sfx.miss(duty=0.125, start="A5"),
        "cursor.wav": sfx.cursor(pitch=1568.0, duty=0.125),
        "decide.wav": sfx.decide("D6", "A6", duty=0.125),
    }


MELODY_A = [
    "D5 1 F#5 1 A5 2 D6 2 A5 2", "B5 2 G5 1 B5 1 D6 4", "C#6 2 A5 1 C#6 1 E6 2 C#6 2", "D6 4 A5 2 F#5 2",
    "G5 2 B5 2 D6 2 B5 2", "F#5 2 A5 2 D6 2 F#6 2", "E6 2 D6 1 C#6 1 B5 2 C#6 2",
]
MELODY_B = [
    "B5 3 A5 1 G5 2 F#5 2", "E5 2 G5 2 B5 4", "A5 3 G5 1 F#5 2 E5 2", "D5 2 F#5 2 A5 4",
    "G5 2 A5 2 B5 2 D6 2", "C#6 2 B5 2 A5 2 F#5 2", "G5 2 E5 2 C#6 2 E6 2", "D6 2 r 2 A5 2 r 2",
]


def tune(path):
    melody = MELODY_A + ["D6 6 r 2"] + MELODY_B + MELODY_A + ["D6 4 D5 4"] + MELODY_B
    chords = (["D", "G", "A", "D", "G", "D", "A", "D"] + ["G", "Em", "A", "D", "G", "A", "A7", "D"]
              + ["D", "G", "A", "D", "G", "D", "A", "D"] + ["G", "Em", "A", "D", "G", "A", "A7", "D"])
    programs = {"melody": 80, "bass": 38, "pad": 48}  # square lead, synth bass, strings
    return tunes.arrange(path, 150, melody, chords, programs, "gallop", "march")
