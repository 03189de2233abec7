"""Meadow: the first sample game. It has no extension block, so it plays
with the default colours, the default physics and the text-style menus."""

from .. import looks, qvg, sfx, tiles_meadow as art, tunes
from ..image import from_grid
from ..mapart import join_sections
from ..sheet import Sheet, put_actors, tile_over, tile_solid

FOLDER = "meadow"
TITLE = "はらっぱ大冒険"  # "Meadow Adventure"; the file is written in code page 932

LEGEND = dict(qvg.BASE_LEGEND, **{"(": 10, ")": 11, "f": 12, "t": 13, "u": 14, ">": 15})

# One character per cell: # wall, ^ spikes, P start, W walker, B bouncer,
# G goal, ( ) cloud, f flower, t grass, u bush, > sign.
START = """
################
#...............
#....().........
#...........()..
#...............
#...............
#...............
#...............
#...............
#...............
#.P.#f.t..u..>..
################
################
################
"""

FIRST_WALKER = """
################
................
................
.......().......
................
................
................
................
................
..........##....
...t..W...##..f.
################
################
################
"""

FIRST_PIT = """
################
................
................
................
..()............
................
................
................
................
................
..t.......W...u.
#####...########
#####^^^########
################
"""

STEPPING_STONES = """
##################
..................
..................
..........()......
..................
..................
..................
..................
......W...........
.....####...####..
..................
##................
##^^^^^^^^^^^^^^^^
##################
"""

BOUNCER_ROOM = """
###################
...#..............#
...#..............#
...#..............#
...#..............#
...#....B.........#
...#..............#
...#..............#
...#..............#
...#.........##...#
.t.........W...t...
###################
###################
###################
"""

PLATEAU = """
#################
.................
.................
.....()..........
.................
.................
.................
..........W......
.......#######...
.....#########...
...###########.f.
#################
#################
#################
"""

TALL_ROOM = """
################
...#..........#.
...#..........#.
...#..........#.
...#..........#.
...#....B.....#.
...#..........#.
...#..........#.
...#..###.....#.
...#..........#.
.t........t..W..
################
################
################
"""

GOAL_HILL = """
##############
.............#
.............#
.............#
.............#
.............#
.............#
.............#
.............#
..........G..#
.....f...###.#
####....######
####^^^^######
##############
"""

MAP = join_sections(START, FIRST_WALKER, FIRST_PIT, STEPPING_STONES, BOUNCER_ROOM, PLATEAU,
                  TALL_ROOM, GOAL_HILL)

TIME_LIMIT = 3000
WALK_PERIOD = 4


def game():
    return {
        "title": TITLE,
        "note": "Sample game 1: no extension block so default look and physics",
        "tileset": "tiles.png",
        "time_limit": TIME_LIMIT,
        "walk_period": WALK_PERIOD,
        "jump": "jump.wav", "stomp": "stomp.wav", "clear": "clear.wav", "miss": "miss.wav",
        "tune": "tune.mid",
        "rows": qvg.parse_map(MAP, LEGEND),
    }


def sheet():
    s = Sheet(21 * 32, 64)
    put_actors(s, {"player": looks.HERO, "walker": looks.BEETLE_VIOLET, "bouncer": looks.SPIKEBALL_PINK})
    sky = from_grid(art.EMPTY, {"+": art.SKY_SPECK}, scale=2, background=art.SKY)
    s.put_tile(11, sky)
    s.put_tile(12, tile_solid(art.WALL, art.WALL_PALETTE))
    s.put_tile(13, tile_over(sky, art.HAZARD, art.HAZARD_PALETTE))
    s.put_tile(14, tile_over(sky, art.GOAL, art.GOAL_PALETTE))
    for code, (grid, palette) in art.DECORATIONS.items():
        s.put_tile(code + 5, tile_over(sky, grid, palette))
    return s


def sounds():
    return {
        "jump.wav": sfx.jump(duty=0.25),
        "stomp.wav": sfx.stomp(duty=0.5),
        "clear.wav": sfx.clear(["C5", "E5", "G5", "C6", "G5", "C6", "E6"], bass=["C3", "G3", "C4"]),
        "miss.wav": sfx.miss(start="E5"),
    }


MELODY_A = [
    "E5 2 G5 2 C6 2 G5 2", "D5 2 G5 2 B5 3 r 1", "C6 2 B5 1 A5 1 E5 2 A5 2", "F5 3 E5 1 D5 2 C5 2",
    "E5 1 F5 1 G5 2 E5 2 C5 2", "D5 2 B4 2 D5 2 G5 2", "A5 2 G5 2 F5 2 A5 2",
]
MELODY_B = [
    "A4 2 C5 2 E5 2 A5 2", "G5 3 E5 1 B4 4", "F5 2 A5 2 C6 2 A5 2", "G5 4 E5 2 C5 2",
    "D5 2 F5 2 A5 2 D6 2", "B5 2 A5 1 G5 1 F5 2 D5 2", "E5 2 G5 2 C6 2 E6 2", "D6 2 C6 2 G5 4",
]
CHORDS_A = ["C", "G", "Am", "F", "C", "G", "F"]
CHORDS_B = ["Am", "Em", "F", "C", "Dm", "G", "C", "C"]


def tune(path):
    melody = MELODY_A + ["G5 6 r 2"] + MELODY_B + MELODY_A + ["C6 6 r 2"]
    chords = CHORDS_A + ["G"] + CHORDS_B + CHORDS_A + ["C"]
    programs = {"melody": 80, "bass": 38, "pad": 89}  # square lead, synth bass, warm pad
    return tunes.arrange(path, 132, melody, chords, programs, "octaves", "bouncy")
