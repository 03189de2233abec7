"""Tiles of the meadow game: sky, earth blocks, spikes, the goal star and
a few decorations, as 16x16 grids drawn at twice their size."""

SKY = (148, 206, 255)
SKY_SPECK = (176, 222, 255)

EMPTY = [
    "................",
    "................",
    "...........+....",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "...+............",
    "................",
    "................",
    "................",
    "................",
    "................",
]

WALL = [
    "LLLLLLLLLLLLLLLd",
    "LmmmmmmmmmmmmmDd",
    "Lmm.mmmmmmmm.mDd",
    "LmmmmmmmMmmmmmDd",
    "LmmmmmmmmmmmmmDd",
    "LmmMmmmmmmm.mmDd",
    "LmmmmmmmmmmmmmDd",
    "Lmm.mmmmmmmmmmDd",
    "LmmmmmmMmmmmMmDd",
    "LmmmmmmmmmmmmmDd",
    "LmmmmMmmmm.mmmDd",
    "LmmmmmmmmmmmmmDd",
    "Lm.mmmmmmmmmmmDd",
    "LmmmmmmmmmMmmmDd",
    "LDDDDDDDDDDDDDDd",
    "dddddddddddddddd",
]

WALL_PALETTE = {
    "L": (236, 170, 110), "m": (196, 112, 60), ".": (222, 150, 92), "M": (150, 80, 44),
    "D": (140, 70, 36), "d": (84, 40, 24),
}

HAZARD = [
    "................",
    "................",
    "................",
    "...o.......o....",
    "..oso.....oso...",
    "..oso.....oso...",
    ".osSSo...osSSo..",
    ".osSSo...osSSo..",
    "osSSSSo.osSSSSo.",
    "osSSSSoooSSSSSo.",
    "sSSSSSSosSSSSSSo",
    "sSSSSSSoSSSSSSSo",
    "rrrrrrrrrrrrrrrr",
    "RrRrRrRrRrRrRrRr",
    "RRRRRRRRRRRRRRRR",
    "oooooooooooooooo",
]

HAZARD_PALETTE = {
    "o": (40, 20, 30), "s": (250, 250, 255), "S": (168, 172, 196),
    "r": (220, 40, 40), "R": (140, 20, 30),
}

GOAL = [
    "................",
    ".......oo.......",
    ".......oyo......",
    "......oyyo......",
    "......oyYo......",
    "oooooooyYYoooooo",
    "oyyyyyyyYYYYYYo.",
    ".oyywyyyyYYYYo..",
    "..oyyyyyyYYYo...",
    "...oyyyyyYYo....",
    "...oyyyyYYYo....",
    "..oyyyyoYYYYo...",
    "..oyyyo.ooYYo...",
    ".oyyoo....oYYo..",
    ".ooo.......ooo..",
    "................",
]

GOAL_PALETTE = {"o": (120, 60, 0), "y": (255, 230, 60), "Y": (240, 160, 20), "w": (255, 255, 255)}

CLOUD_LEFT = [
    "................",
    "................",
    "................",
    "................",
    "..........wwww..",
    "........wwwwwwww",
    "......wwwwwwwwww",
    "....wwwwwwwwwwww",
    "...wwwwwwwwwwwww",
    "..wwwwwwwwwwwwww",
    "..wwwwwwwwwwwwww",
    "...ccccccccccccc",
    "....cccccccccccc",
    "................",
    "................",
    "................",
]

CLOUD_RIGHT = [
    "................",
    "................",
    "................",
    "....ww..........",
    "..wwwwwww.......",
    "wwwwwwwwwww.....",
    "wwwwwwwwwwwww...",
    "wwwwwwwwwwwwww..",
    "wwwwwwwwwwwwwww.",
    "wwwwwwwwwwwwwww.",
    "wwwwwwwwwwwwwww.",
    "cccccccccccccc..",
    "ccccccccccccc...",
    "................",
    "................",
    "................",
]

CLOUD_PALETTE = {"w": (255, 255, 255), "c": (214, 232, 250)}

FLOWER = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......pp........",
    ".....pyyp.......",
    "....ppyypp......",
    ".....pyyp.......",
    "......pp........",
    ".......g........",
    ".......g..gg....",
    ".....gggggg.....",
    "......gg........",
    ".......g........",
    ".......g........",
]

FLOWER_PALETTE = {"p": (255, 100, 160), "y": (255, 240, 100), "g": (40, 150, 40)}

TUFT = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "..g......g....g.",
    "..gg.g..gg..g.g.",
    ".gGg.gg.gG.gg.gg",
    ".gGgggGggGggGggG",
    "gGGGgGGgGGGgGGgG",
    "GGGGGGGGGGGGGGGG",
]

TUFT_PALETTE = {"g": (80, 190, 60), "G": (40, 130, 40)}

BUSH = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......oooo......",
    "....oogggGoo....",
    "...ogglggggGo...",
    "..ogglgggggGGo..",
    "..ogggggglgGGo..",
    ".oggglgggggGGGo.",
    ".ogggggggggGGGo.",
    "oggggggglgGGGGGo",
    "oGgggggggGGGGGGo",
    "oGGGGGGGGGGGGGGo",
    "oooooooooooooooo",
]

BUSH_PALETTE = {"o": (20, 80, 30), "g": (70, 170, 60), "G": (40, 120, 40), "l": (150, 220, 110)}

SIGN = [
    "................",
    "................",
    "................",
    "................",
    "oooooooooooo....",
    "owwwwwwwwwwwoo..",
    "owwwwwwwwkwwwwo.",
    "owkkkkkkkkkkwwwo",
    "owwwwwwwwkwwwwo.",
    "owwwwwwwwwwwoo..",
    "oooooppoooooo...",
    ".....ppo........",
    ".....ppo........",
    ".....ppo........",
    ".....ppo........",
    ".....ppo........",
]

SIGN_PALETTE = {"o": (90, 50, 20), "w": (250, 224, 170), "k": (90, 50, 20), "p": (150, 90, 40)}

# Decoration code -> (grid, palette); code N is drawn with sheet index N + 5.
DECORATIONS = {
    10: (CLOUD_LEFT, CLOUD_PALETTE),
    11: (CLOUD_RIGHT, CLOUD_PALETTE),
    12: (FLOWER, FLOWER_PALETTE),
    13: (TUFT, TUFT_PALETTE),
    14: (BUSH, BUSH_PALETTE),
    15: (SIGN, SIGN_PALETTE),
}
