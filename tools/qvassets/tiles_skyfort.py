"""Tiles of the sky fort game: pale sky, fortress stone, storm clouds that
strike, the treasure chest and a few decorations, as 16x16 grids drawn at
twice their size."""

SKY = (186, 224, 255)
SKY_SPECK = (214, 238, 255)

EMPTY = [
    "................",
    "................",
    "................",
    "......+.........",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "..............+.",
    "................",
    "................",
    "................",
    "................",
]

WALL = [
    "wwwwwwwwwwwwwwwm",
    "wsssssssssssssgm",
    "wssssssssssssggm",
    "wsssssssssssssgm",
    "wssssssssssssggm",
    "wggggggggggggggm",
    "mmmmmmmmmmmmmmmm",
    "wwwwwwwmwwwwwwww",
    "sssssggmwsssssss",
    "sssssggmwsssssss",
    "ssssssgmwsssssss",
    "sssssggmwsssssss",
    "ggggggggmggggggg",
    "mmmmmmmmmmmmmmmm",
    "wwwwwwwwwwwwwwwm",
    "ssssssssssssssgm",
]

WALL_PALETTE = {
    "w": (250, 246, 236), "s": (214, 206, 190), "g": (170, 160, 146), "m": (110, 100, 96),
}

HAZARD = [
    "................",
    "................",
    "......dddd......",
    "...ddddDDddd....",
    "..dDDDDDDDDDdd..",
    ".dDDDkDDDDDDDDd.",
    "dDDDDDDDDDkDDDDd",
    "dkkkkkkkkkkkkkkd",
    ".ddddyddddyyddd.",
    ".....yy...yy....",
    "....yy...yy.....",
    "....yyyy.yyyy...",
    "......yy...yy...",
    ".....yy...yy....",
    ".....y....y.....",
    "....y....y......",
]

HAZARD_PALETTE = {"d": (70, 70, 96), "D": (110, 110, 140), "k": (50, 50, 70), "y": (255, 236, 60)}

GOAL = [
    "................",
    "................",
    "................",
    "....oooooooo....",
    "...oyyyyyyyyo...",
    "..oyrrrrrrrryo..",
    "..oyrrrrrrrryo..",
    "..oyyyyyyyyyyo..",
    "..oooooYYooooo..",
    "..orrrroYorrro..",
    "..orrrrooorrro..",
    "..orrrrrrrrrro..",
    "..oyyyyyyyyyyo..",
    "..oooooooooooo..",
    "................",
    "................",
]

GOAL_PALETTE = {"o": (80, 40, 10), "y": (255, 210, 40), "Y": (255, 250, 200), "r": (200, 60, 40)}

CLOUD_LEFT = [
    "................",
    "................",
    "................",
    "................",
    "............ww..",
    "..........wwwwww",
    ".......wwwwwwwww",
    ".....wwwwwwwwwww",
    "....wwwwwwwwwwww",
    "...wwwwwwwwwwwww",
    "..wwwwwwwwwwwwww",
    "..cccccccccccccc",
    "...ccccccccccccc",
    "................",
    "................",
    "................",
]

CLOUD_RIGHT = [
    "................",
    "................",
    "................",
    "..ww............",
    "wwwwwww.........",
    "wwwwwwwww.......",
    "wwwwwwwwwww.....",
    "wwwwwwwwwwwww...",
    "wwwwwwwwwwwwww..",
    "wwwwwwwwwwwwwww.",
    "wwwwwwwwwwwwwww.",
    "ccccccccccccccc.",
    "cccccccccccccc..",
    "................",
    "................",
    "................",
]

CLOUD_PALETTE = {"w": (255, 255, 255), "c": (226, 236, 250)}

BANNER = [
    "oooooooooooooooo",
    ".obbbbbbbbbbbbo.",
    ".obbbbbbbbbbbbo.",
    ".obbbyyyyybbbbo.",
    ".obbyybbbyybbbo.",
    ".obbybbybbybbbo.",
    ".obbyybbbyybbbo.",
    ".obbbyyyyybbbbo.",
    ".obbbbbbbbbbbbo.",
    ".obbbbbbbbbbbbo.",
    ".obbbbbbbbbbbbo.",
    ".obbbbbooobbbbo.",
    ".obbbbo...obbbo.",
    ".obbbo.....obbo.",
    ".obbo.......obo.",
    ".oo..........oo.",
]

BANNER_PALETTE = {"o": (60, 20, 60), "b": (150, 40, 150), "y": (255, 210, 60)}

CHAIN = [
    ".......oo.......",
    "......o..o......",
    "......o..o......",
    ".......oo.......",
    ".......oo.......",
    "......o..o......",
    "......o..o......",
    ".......oo.......",
    ".......oo.......",
    "......o..o......",
    "......o..o......",
    ".......oo.......",
    ".......oo.......",
    "......o..o......",
    "......o..o......",
    ".......oo.......",
]

CHAIN_PALETTE = {"o": (90, 90, 110)}

INNER_WALL = [
    "iiiiiiiiiiiiiiij",
    "iIIIIIIIIIIIIIij",
    "iIIIIIIIIIIIIIij",
    "iIIIIIIIIIIIIIij",
    "iIIIIIIIIIIIIIij",
    "iIIIIIIIIIIIIIij",
    "jjjjjjjjjjjjjjjj",
    "IIIIIIIjiIIIIIII",
    "IIIIIIIjiIIIIIII",
    "IIIIIIIjiIIIIIII",
    "IIIIIIIjiIIIIIII",
    "IIIIIIIjiIIIIIII",
    "IIIIIIIjiIIIIIII",
    "jjjjjjjjjjjjjjjj",
    "iiiiiiiiiiiiiiij",
    "iIIIIIIIIIIIIIij",
]

INNER_WALL_PALETTE = {"i": (150, 150, 176), "I": (120, 120, 150), "j": (92, 92, 120)}

WINDOW = [
    "iiiiiiiiiiiiiiij",
    "iIIIIIIIIIIIIIij",
    "iIIIIoooooIIIIij",
    "iIIIoddddddoIIij",
    "iIIodddddddddIij",
    "iIIodddyddddoIij",
    "jjjodddddddoojjj",
    "IIIodddddddoIIII",
    "IIIoddddddddIIII",
    "IIIodddddydoIIII",
    "IIIoddddddddIIII",
    "IIIodddddddoIIII",
    "IIIoooooooooIIII",
    "jjjjjjjjjjjjjjjj",
    "iiiiiiiiiiiiiiij",
    "iIIIIIIIIIIIIIij",
]

WINDOW_PALETTE = dict(INNER_WALL_PALETTE, o=(70, 70, 96), d=(30, 40, 80), y=(255, 240, 150))

DECORATIONS = {
    10: (CLOUD_LEFT, CLOUD_PALETTE),
    11: (CLOUD_RIGHT, CLOUD_PALETTE),
    12: (BANNER, BANNER_PALETTE),
    13: (CHAIN, CHAIN_PALETTE),
    14: (INNER_WALL, INNER_WALL_PALETTE),
    15: (WINDOW, WINDOW_PALETTE),
}
