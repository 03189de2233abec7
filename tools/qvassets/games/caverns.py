"""Crystal Cave: the second sample game. Its extension block has custom
flag 1 (own colours, physics and menu sounds) and menu style 1, the title
and options backdrops drawn on the tileset sheet below the mask row."""

from .. import looks, qvg, scenes, sfx, tiles_caverns as art, tunes
from ..actors import PLAYER_AIR, WALKER_0, BOUNCER
from ..image import from_grid, grid_mask
from ..mapart import join_sections
from ..sheet import Sheet, put_actors, tile_over, tile_solid

FOLDER = "caverns"
TITLE = "Crystal Cave"

LEGEND = dict(qvg.BASE_LEGEND, **{"=": 7, "*": 10, "v": 11, "m": 12, "i": 13})

# # wall, = looks like a wall but lets everything through (code 7),
# ^ crystal spikes, * crystal, v stalactite, m mushroom, i torch.
ENTRY = """
##############
#vv...v...vv..
#.............
#.............
#.............
#.............
#.............
#.............
#.............
#.............
#.............
#.............
#.P..*..i..m..
##############
##############
##############
"""

LEDGES = """
####################
..v.....v......v....
....................
....................
....................
....................
........*..*........
......#########.....
....................
....................
.....W.......W......
....#####...#####...
....................
####.........#######
####^^^^^^^^^#######
####################
"""

CHAMBER = """
##################
..#.............#.
..#.............#.
..#.............#.
..#....B........#.
..#.............#.
..#.............#.
..#........###..#.
..#.............#.
..#..###........#.
..#.............#.
..#.............#.
i.....W.......m...
#########...######
#########^^^######
##################
"""

SECRET_WALL = """
################
................
.....W..........
....####........
....####........
..######........
....####........
....####........
....####........
##..####........
....####........
....####........
....====..m..*..
################
################
################
"""

DROPS = """
####################
.vv....v.....vv.....
....................
....................
....................
....................
....................
....................
....................
........##..........
....................
....................
..W.......W.....*...
#####...####...#####
#####^^^####^^^#####
####################
"""

TWIN_CHAMBER = """
##################
.#..............#.
.#..............#.
.#....B.........#.
.#..............#.
.#.........B....#.
.#..............#.
.#..####........#.
.#..............#.
.#.........####.#.
.#..............#.
.#..............#.
.....m.....W......
##################
##################
##################
"""

FINALE = """
################
...............#
...............#
...............#
...........G...#
.........#####.#
...............#
...............#
.....###.......#
...............#
...............#
.##............#
......W.....*.##
################
################
################
"""

MAP = join_sections(ENTRY, LEDGES, CHAMBER, SECRET_WALL, DROPS, TWIN_CHAMBER, FINALE)

TIME_LIMIT = 3600
WALK_PERIOD = 5

# Outline, text, grey, ON, OFF and cursor colours that read on the dark cave.
PALETTE = [
    (28, 22, 56),     # band fill, and where the result menu fades in from
    (8, 4, 24),       # outline of every text and the band edges
    (214, 244, 255),  # text and available items
    (112, 100, 150),  # unavailable items
    (110, 250, 150),  # ON
    (255, 110, 170),  # OFF
    (80, 220, 255),   # cursor dot and the back buffer's fill
]
PHYSICS = (5, 9, 16, 12)  # run speed limit, fall speed limit, jump speed, stomp bounce


def game():
    return {
        "title": TITLE,
        "note": "Sample game 2: own colours and physics and menu sounds with backdrop menus",
        "tileset": "tiles.png",
        "time_limit": TIME_LIMIT,
        "walk_period": WALK_PERIOD,
        "jump": "jump.wav", "stomp": "stomp.wav", "clear": "clear.wav", "miss": "miss.wav",
        "tune": "tune.mid",
        "rows": qvg.parse_map(MAP, LEGEND),
        "extension": {
            "custom": 1, "style": 1, "palette": PALETTE, "physics": PHYSICS,
            "menu_sounds": ("cursor.wav", "decide.wav"),
        },
    }


ACTOR_LOOKS = {"player": looks.HERO, "walker": looks.BEETLE_ORANGE, "bouncer": looks.SPIKEBALL_GREEN}


def _rock():
    return from_grid(art.EMPTY, art.EMPTY_PALETTE, scale=2, background=art.ROCK)


def _cave_scene():
    """The shared cave behind both backdrops: dark gradient, hanging rock,
    crystal clusters at the floor."""
    img = scenes.sky(224, 224, (18, 12, 40), (54, 38, 96))
    for cx, length, half in ((8, 40, 10), (34, 22, 7), (60, 30, 8), (96, 16, 6), (130, 34, 9),
                             (162, 20, 6), (190, 44, 11), (216, 26, 8)):
        scenes.triangle_down(img, cx, 0, half, length, (70, 60, 112), edge=(40, 32, 72))
        scenes.triangle_down(img, cx - 2, 0, max(1, half // 3), length // 2, (104, 94, 156))
    img.fill_rect(0, 214, 224, 10, (30, 24, 58))
    img.fill_rect(0, 213, 224, 1, (90, 80, 140))
    for x, y in ((0, 182), (192, 182), (20, 190)):
        scenes.stamp(img, art.CRYSTAL[4:15], art.CRYSTAL_PALETTE, x, y)
    return img


def title_backdrop():
    img = _cave_scene()
    scenes.logo(img, "CRYSTAL", 24, 4, (236, 252, 255), (90, 180, 255), (6, 8, 36), (20, 10, 50))
    scenes.logo(img, "CAVE", 60, 5, (236, 252, 255), (90, 180, 255), (6, 8, 36), (20, 10, 50))
    # Items are printed at x 100, y 120..200, the cursor dot at x 80: a quiet panel.
    scenes.panel(img, 68, 112, 112, 108, (24, 18, 48), (96, 86, 150), light=(130, 120, 190))
    hero = from_grid(PLAYER_AIR, looks.HERO, scale=2)
    scenes.stamp_image(img, hero, grid_mask(PLAYER_AIR, looks.HERO, 2), 22, 128)
    scenes.stamp(img, WALKER_0, looks.BEETLE_ORANGE, 188, 150)
    scenes.stamp(img, BOUNCER, looks.SPIKEBALL_GREEN, 186, 100)
    return img


def options_backdrop():
    img = _cave_scene()
    scenes.logo(img, "CRYSTAL CAVE", 30, 2, (236, 252, 255), (90, 180, 255), (6, 8, 36), (20, 10, 50))
    scenes.logo(img, "- SETTINGS -", 56, 1, (170, 160, 220), (130, 120, 190), None, None)
    # Heading at (80,110), rows at x 60 and values at x 150, y 160..200, dot at x 40.
    scenes.panel(img, 26, 100, 172, 122, (24, 18, 48), (96, 86, 150), light=(130, 120, 190))
    img.fill_rect(36, 146, 152, 1, (70, 62, 116))
    return img


def sheet():
    s = Sheet(20 * 32, 288)
    put_actors(s, ACTOR_LOOKS)
    rock = _rock()
    s.put_tile(11, rock)
    s.put_tile(12, tile_solid(art.WALL, art.WALL_PALETTE))
    s.put_tile(13, tile_over(rock, art.HAZARD, art.HAZARD_PALETTE))
    s.put_tile(14, tile_over(rock, art.GOAL, art.GOAL_PALETTE))
    for code, (grid, palette) in art.DECORATIONS.items():
        s.put_tile(code + 5, tile_over(rock, grid, palette))
    s.image.paste(title_backdrop(), 0, 64)
    s.image.paste(options_backdrop(), 224, 64)
    return s


def sounds():
    return {
        "jump.wav": sfx.jump(duty=0.5, low=220.0, high=660.0),
        "stomp.wav": sfx.stomp(duty=0.25, pitch=440.0),
        "clear.wav": sfx.clear(["A4", "C5", "E5", "A5", "E5", "A5", "C6", "E6"], step=0.1, duty=0.25,
                               bass=["A2", "E3", "A3", "A3"]),
        "miss.wav": sfx.miss(duty=0.25, start="C5"),
        "cursor.wav": sfx.cursor(pitch=1046.5, duty=0.5),
        "decide.wav": sfx.decide("A5", "E6", duty=0.25),
    }


MELODY = [
    "A4 2 C5 2 E5 2 A5 2", "G5 3 F5 1 E5 2 C5 2", "D5 2 F5 2 A5 2 G5 2", "E5 6 r 2",
    "A4 2 C5 2 E5 2 A5 2", "B5 3 A5 1 G5 2 E5 2", "F5 2 E5 2 D5 2 B4 2", "A4 6 r 2",
    "C6 2 B5 2 A5 2 E5 2", "F5 3 G5 1 A5 4", "G5 2 F5 2 E5 2 D5 2", "E5 4 G#5 4",
    "A5 2 E5 1 A5 1 C6 2 A5 2", "B5 2 G5 1 B5 1 D6 2 B5 2", "C6 2 B5 2 A5 2 G#5 2", "A5 6 r 2",
    "E5 1 r 1 E5 1 r 1 A5 2 E5 2", "F5 1 r 1 F5 1 r 1 C6 2 A5 2", "B5 2 A5 2 G#5 2 B5 2", "A5 4 E5 4",
]
CHORDS = ["Am", "F", "Dm", "E", "Am", "G", "Dm", "Am",
          "Am", "F", "G", "E", "Am", "G", "F", "E",
          "Am", "F", "E", "Am"]


def tune(path):
    programs = {"melody": 81, "bass": 39, "pad": 91}  # saw lead, synth bass 2, choir pad
    return tunes.arrange(path, 112, MELODY, CHORDS, programs, "drone", "cave", fill_every=4)
