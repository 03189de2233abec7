"""The numbers the player and these tools agree on, read from the player's
own src/core/rules.h, so a limit changed there is the limit here."""

import os
import re

_HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "src", "core", "rules.h")
_INT = re.compile(r"^\s*constexpr int (k\w+) = (-?\d+);")
_TEXT = re.compile(r'^\s*constexpr const char\* (k\w+) = "([^"]*)";')
_ENUM = re.compile(r"^\s*(kTile\w+) = (-?\d+),")


def _constant_name(name):
    """kMaxWalkers -> MAX_WALKERS."""
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name[1:]).upper()


def _read(path=_HEADER):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            for pattern, convert in ((_INT, int), (_TEXT, str), (_ENUM, int)):
                m = pattern.match(line)
                if m:
                    values[_constant_name(m.group(1))] = convert(m.group(2))
    return values


_VALUES = _read()

# A name missing from the header fails here, at import, not in a half-made asset.
TILE_EMPTY = _VALUES["TILE_EMPTY"]
TILE_PLAYER_START = _VALUES["TILE_PLAYER_START"]
TILE_WALL = _VALUES["TILE_WALL"]
TILE_HAZARD = _VALUES["TILE_HAZARD"]
TILE_BOUNCER_START = _VALUES["TILE_BOUNCER_START"]
TILE_WALKER_START = _VALUES["TILE_WALKER_START"]
TILE_GOAL = _VALUES["TILE_GOAL"]
MAX_BOUNCERS = _VALUES["MAX_BOUNCERS"]
MAX_WALKERS = _VALUES["MAX_WALKERS"]
MAX_MAP_COLUMNS = _VALUES["MAX_MAP_COLUMNS"]
LAST_START_ROW = _VALUES["LAST_START_ROW"]
NO_TUNE_NAME = _VALUES["NO_TUNE_NAME"]
