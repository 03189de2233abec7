"""Tiles of the cavern game: dark rock, blue stone blocks, crystal spikes,
the exit portal and cave decorations, as 16x16 grids drawn at twice their size."""

ROCK = (38, 28, 66)
ROCK_SPECK = (52, 40, 86)
ROCK_DARK = (30, 22, 54)

EMPTY = [
    "................",
    "..+.........-...",
    "................",
    "................",
    "......-.........",
    "................",
    "...........+....",
    "................",
    "................",
    ".+..............",
    "................",
    "........-.......",
    "................",
    "..............+.",
    "....+...........",
    "................",
]

EMPTY_PALETTE = {"+": ROCK_SPECK, "-": ROCK_DARK}

WALL = [
    "llllllllllllllld",
    "lhhhhhhhhhhhhhmd",
    "lhmmmmmmmmmmmmmd",
    "lhmmmmmcmmmmmmmd",
    "lhmmmmmmcmmmmmmd",
    "lhmmmmmmmcmmmmmd",
    "lhmmmmmmcmmmmmmd",
    "dddddddddddddddd",
    "lllllllldlllllll",
    "hhhhhhhmdlhhhhhh",
    "mmmmmmmmdlmmmmmm",
    "mmmcmmmmdlmmmmmm",
    "mmmmcmmmdlmmmcmm",
    "mmmmmmmmdlmmmmcm",
    "mmmmmmmmdlmmmmmm",
    "dddddddddddddddd",
]

WALL_PALETTE = {
    "l": (150, 160, 200), "h": (118, 128, 176), "m": (84, 92, 140), "c": (52, 56, 96),
    "d": (28, 28, 56),
}

HAZARD = [
    "................",
    "................",
    "................",
    "....o...........",
    "...opo......o...",
    "...opo.....opo..",
    "..opPPo....opo..",
    "..opPPo...opPPo.",
    ".opPPPPo..opPPo.",
    ".opPPPPo.opPPPPo",
    "opPPPPPPoopPPPPo",
    "opPPPPPPPopPPPPP",
    "oooooooooooooooo",
    "gggggggggggggggg",
    "gGgGgGgGgGgGgGgG",
    "GGGGGGGGGGGGGGGG",
]

HAZARD_PALETTE = {
    "o": (60, 0, 40), "p": (255, 150, 230), "P": (226, 40, 170),
    "g": (84, 70, 110), "G": (56, 44, 80),
}

GOAL = [
    "................",
    ".....oooooo.....",
    "...oocccccCoo...",
    "..occwwwwwwcCo..",
    "..ocwo....owCo..",
    ".ocwo......owCo.",
    ".ocwo..ww..owCo.",
    ".ocwo.wwww.owCo.",
    ".ocwo.wwww.owCo.",
    ".ocwo..ww..owCo.",
    ".ocwo......owCo.",
    "..ocwo....owCo..",
    "..occwwwwwwcCo..",
    "...oocccccCoo...",
    ".....oooooo.....",
    "................",
]

GOAL_PALETTE = {"o": (0, 60, 60), "c": (60, 230, 200), "C": (20, 150, 140), "w": (210, 255, 245)}

CRYSTAL = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    ".........o......",
    "........oco.....",
    "...o....ocCo....",
    "..oco..occCo....",
    "..ocCo.ocwCo.o..",
    "..ocwCoocwCooco.",
    ".ocwCCoocwCoocCo",
    ".ocwCCoocwCCocCo",
    "oooooooooooooooo",
    "................",
]

CRYSTAL_PALETTE = {"o": (10, 40, 70), "c": (120, 220, 255), "C": (40, 130, 220), "w": (230, 250, 255)}

STALACTITE = [
    "ssssssssssssssss",
    "sSSSSSSSSSSSSSSs",
    ".sSSSSs.sSSSSSs.",
    ".sSSSs...sSSSs..",
    "..sSSs...sSSs...",
    "..sSs.....sSs...",
    "..sSs.....sSs...",
    "...s......sSs...",
    "...s.......s....",
    "...........s....",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
]

STALACTITE_PALETTE = {"s": (70, 60, 110), "S": (110, 100, 160)}

MUSHROOM = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "....oooooo......",
    "..oogggwgggo....",
    ".oggwggggggGo...",
    ".oGGGGGGGGGGo...",
    "..oooussuooo....",
    ".....ussu...oo..",
    ".....ussu..ogGo.",
    ".....ussu..ouuo.",
    "....oooooooooooo",
]

MUSHROOM_PALETTE = {
    "o": (20, 40, 30), "g": (110, 255, 150), "G": (40, 180, 100), "w": (230, 255, 230),
    "u": (200, 210, 180), "s": (160, 170, 140),
}

TORCH = [
    "................",
    "................",
    ".......y........",
    "......yy........",
    "......yry.......",
    ".....yrrry......",
    ".....yrwry......",
    "......yry.......",
    "......bbb.......",
    ".....bbbbb......",
    "......bbb.......",
    "......bbb.......",
    "......bbb.......",
    "......bbb.......",
    "......bbb.......",
    ".....bbbbb......",
]

TORCH_PALETTE = {"y": (255, 220, 80), "r": (255, 120, 30), "w": (255, 255, 220), "b": (120, 80, 50)}

DECORATIONS = {
    10: (CRYSTAL, CRYSTAL_PALETTE),
    11: (STALACTITE, STALACTITE_PALETTE),
    12: (MUSHROOM, MUSHROOM_PALETTE),
    13: (TORCH, TORCH_PALETTE),
}
