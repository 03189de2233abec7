"""The player and the two enemies as 16x16 character grids, drawn at twice
their size. Facing right is drawn; facing left is its mirror image.

Characters: o outline, b body, B body shade, w eye white, k pupil,
r scarf, R scarf shade, f feet, s spike, S spike shade, '.' transparent."""

PLAYER_STAND = [
    "................",
    ".....oooooo.....",
    "...oobbbbbboo...",
    "..obbbbbbbbbbo..",
    ".obbbbbbbwwbwwo.",
    ".obbbbbbbwkbwko.",
    ".oBbbbbbbwkbwko.",
    ".oBbbbbbbbbbbbo.",
    "orrrrrrrrrrrrbo.",
    "oRRRRRRRRRRRrBo.",
    ".oRRoBbbbbbbbBo.",
    "..oo.oBbbbbbBo..",
    ".....ooBBBBBoo..",
    "....offoooooffo.",
    "....offo...offo.",
    ".....oo.....oo..",
]

PLAYER_STEP = [
    "................",
    ".....oooooo.....",
    "...oobbbbbboo...",
    "..obbbbbbbbbbo..",
    ".obbbbbbbwwbwwo.",
    ".obbbbbbbwkbwko.",
    ".oBbbbbbbwkbwko.",
    ".oBbbbbbbbbbbbo.",
    "orrrrrrrrrrrrbo.",
    "oRRRRRRRRRRRrBo.",
    "oRRooBbbbbbbbBo.",
    ".oo..oBbbbbbBo..",
    "......oBBBBBoo..",
    "....ooffoooffo..",
    "...offfo..offo..",
    "....ooo....oo...",
]

PLAYER_AIR = [
    "...........oo...",
    ".....oooooofo...",
    "...oobbbbbbofo..",
    "..obbbbbbbbbbo..",
    ".obbbbbbbwwbwwo.",
    ".obbbbbbbwkbwko.",
    ".oBbbbbbbwkbwko.",
    "oroBbbbbbbbbbbo.",
    "orrrrrrrrrrrrbo.",
    ".oRRRRRRRRRRrBo.",
    "..ooooBbbbbbbBo.",
    ".....oBbbbbbBo..",
    ".....ooBBBBBoo..",
    "...offoooooo....",
    "...offo.........",
    "....oo..........",
]

PLAYER_DEFEATED = [
    "..oo........oo..",
    ".ofo........ofo.",
    ".ofooooooooooofo",
    "..obbbbbbbbbbbo.",
    ".obbkbkbbbbkbkbo",
    ".obbbkbbbbbbkbbo",
    ".obbkbkbbbbkbkbo",
    ".obbbbbbkkbbbbbo",
    ".orrrrrkbbkrrrro",
    ".oRRRRRRRRRRRRRo",
    "..oBbbbbbbbbbBo.",
    "..oBbbbbbbbbbBo.",
    "...ooBBBBBBBoo..",
    "....offo.offo...",
    "....offo.offo...",
    ".....oo...oo....",
]

BOUNCER = [
    ".......ss.......",
    "..s...sSSs...s..",
    "..sSooooooooSs..",
    "...obbbbbbbbo...",
    "..obbbbbbbbbbo..",
    ".sobwwkbbkwwbos.",
    "ssobbwkbbkwbbobs",
    "SSobbbbbbbbbbosS",
    ".sobbbkkkkbbbos.",
    "..obbkbbbbkbbo..",
    "..obBbbbbbbbBo..",
    "...oBBbbbbBBo...",
    "..sSooooooooSs..",
    "..s...sSSs...s..",
    ".......ss.......",
    "................",
]

WALKER_0 = [
    "................",
    "................",
    "................",
    ".....oooooo.....",
    "...oobbbbbboo...",
    "..obbbbbbbbbbo..",
    ".obbwwbbbbbwwbo.",
    ".obbwkbbbbbwkbo.",
    ".obbbbbbbbbbbbo.",
    "obBbbbbbbbbbbBbo",
    "oBBbsbsbsbsbbBBo",
    "oBBBBBBBBBBBBBBo",
    ".oooooooooooooo.",
    "..offo....offo..",
    ".offfo...offfo..",
    "..ooo.....ooo...",
]

WALKER_1 = [
    "................",
    "................",
    "................",
    ".....oooooo.....",
    "...oobbbbbboo...",
    "..obbbbbbbbbbo..",
    ".obbwwbbbbbwwbo.",
    ".obbwkbbbbbwkbo.",
    ".obbbbbbbbbbbbo.",
    "obBbbbbbbbbbbBbo",
    "oBBbsbsbsbsbbBBo",
    "oBBBBBBBBBBBBBBo",
    ".oooooooooooooo.",
    "...offo....offo.",
    "...offfo...offfo",
    "....ooo.....ooo.",
]

WALKER_STOMPED = [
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
    "................",
    "...oooooooooo...",
    ".oobbkkbbkkbboo.",
    "obBbbbbbbbbbbBbo",
    "oBBBBBBBBBBBBBBo",
    ".oooooooooooooo.",
]


def actor_grids():
    """Sheet index -> (grid, mirrored) for indices 0..10."""
    return {
        0: (PLAYER_STAND, True), 1: (PLAYER_STEP, True), 2: (PLAYER_AIR, True),
        3: (PLAYER_STAND, False), 4: (PLAYER_STEP, False), 5: (PLAYER_AIR, False),
        6: (PLAYER_DEFEATED, False), 7: (BOUNCER, False),
        8: (WALKER_0, False), 9: (WALKER_1, False), 10: (WALKER_STOMPED, False),
    }


# Which palette (player, bouncer or walker) colours each index.
ACTOR_KIND = {0: "player", 1: "player", 2: "player", 3: "player", 4: "player", 5: "player",
              6: "player", 7: "bouncer", 8: "walker", 9: "walker", 10: "walker"}
