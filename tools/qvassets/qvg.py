"""Game files: header, map and extension block in the comma-separated item
form, lines ending CR LF, text in code page 932."""

from . import rules

# Tile codes the program gives a meaning to; other codes are decorations.
EMPTY, PLAYER, WALL, HAZARD = rules.TILE_EMPTY, rules.TILE_PLAYER_START, rules.TILE_WALL, rules.TILE_HAZARD
BOUNCER, WALKER, GOAL = rules.TILE_BOUNCER_START, rules.TILE_WALKER_START, rules.TILE_GOAL

# The characters every map drawing shares; a game adds its decorations.
BASE_LEGEND = {
    ".": EMPTY, " ": EMPTY, "P": PLAYER, "#": WALL, "^": HAZARD,
    "B": BOUNCER, "W": WALKER, "G": GOAL,
}


def parse_map(art, legend):
    """ASCII art (one character per cell) to rows of tile codes. Rows shorter
    than the widest are padded with empty cells."""
    lines = [line for line in art.strip("\n").split("\n")]
    width = max(len(line) for line in lines)
    rows = []
    for y, line in enumerate(lines):
        row = []
        for x, ch in enumerate(line.ljust(width, ".")):
            if ch not in legend:
                raise ValueError(f"map row {y} column {x}: unknown cell {ch!r}")
            row.append(legend[ch])
        rows.append(row)
    return rows


def check_map(rows, time_limit, name):
    """The rules a playable map keeps: a wall ring, one player start, a goal,
    walkers on ground above the bottom row, enemy counts within the arrays."""
    height, width = len(rows), len(rows[0])
    problems = []
    for x in range(width):
        if rows[0][x] != WALL or rows[-1][x] != WALL:
            problems.append(f"column {x}: top and bottom rows must be walls")
    for y in range(height):
        if rows[y][0] != WALL or rows[y][-1] != WALL:
            problems.append(f"row {y}: first and last columns must be walls")
    cells = [(y, x, c) for y, row in enumerate(rows) for x, c in enumerate(row)]
    starts = [1 for _, _, c in cells if c == PLAYER]
    if len(starts) != 1:
        problems.append(f"{len(starts)} player starts, want 1")
    if not any(c == GOAL for _, _, c in cells):
        problems.append("no goal")
    walkers = [(y, x) for y, x, c in cells if c == WALKER]
    bouncers = [(y, x) for y, x, c in cells if c == BOUNCER]
    for y, x in walkers:
        if y >= height - 2 or rows[y + 1][x] == EMPTY:
            problems.append(f"walker at row {y} column {x} does not stand on ground")
            continue
        first, last = walker_patrol(rows, y, x)
        # A walker that reaches the column next to the outer wall meets the
        # map-edge margin in the same frame as the wall, turns twice and
        # slides into the wall until its lookups leave the map.
        if first < 2 or last > width - 3:
            problems.append(f"walker at row {y} column {x} can walk to the outer wall "
                            f"(columns {first}..{last}); stop it with a wall or a gap")
    if len(walkers) > rules.MAX_WALKERS or len(bouncers) > rules.MAX_BOUNCERS:
        problems.append(f"too many enemies: at most {rules.MAX_WALKERS} walkers and {rules.MAX_BOUNCERS} bouncers")
    if width > rules.MAX_MAP_COLUMNS:
        problems.append(f"{width} columns, over the player's {rules.MAX_MAP_COLUMNS}")
    low = [(y, x) for y, x, c in cells if c in (PLAYER, BOUNCER, WALKER) and y > rules.LAST_START_ROW]
    if low:
        problems.append(f"a start in row {low[0][0]}, below the last start row {rules.LAST_START_ROW}")
    if not 60 <= width <= 150:
        problems.append(f"{width} columns")
    if problems:
        raise ValueError(name + ": " + "; ".join(problems))
    return {"rows": height, "cols": width, "walkers": len(walkers), "bouncers": len(bouncers),
            "time_limit": time_limit}


def walker_patrol(rows, y, x):
    """First and last column a walker starting at (y, x) can stand in: it
    turns at walls in its row and where the row below is empty."""
    def open_cell(col):
        return rows[y][col] != WALL and rows[y + 1][col] != EMPTY
    first = last = x
    while first - 1 >= 0 and open_cell(first - 1):
        first -= 1
    while last + 1 < len(rows[y]) and open_cell(last + 1):
        last += 1
    return first, last


def _text(value):
    if '"' in value:
        raise ValueError("a text item cannot hold a double quote")
    return '"' + value + '"'


def game_file_text(game):
    """`game` is a dict with the header items, `rows` and, optionally,
    `extension` (custom, style, palette, physics, sounds, skin)."""
    rows = game["rows"]
    lines = [
        ",".join((_text(game["title"]), _text(game["note"]), _text(game["tileset"]))),
        ",".join(str(v) for v in (game["time_limit"], game["walk_period"], len(rows), len(rows[0]))),
        ",".join(_text(game[k]) for k in ("jump", "stomp", "clear", "miss", "tune")),
    ]
    lines += ["".join("%2d" % code for code in row) for row in rows]
    ext = game.get("extension")
    if ext:
        lines.append("16")
        lines.append(f"{ext['custom']},{ext['style']}")
        if ext["custom"] == 1:
            lines += ["%d,%d,%d" % triple for triple in ext["palette"]]
            lines.append(",".join(str(v) for v in ext["physics"]))
            lines.append(",".join(_text(s) for s in ext["menu_sounds"]))
        if ext["style"] == 2:
            lines.append(_text(ext["skin_keyword"]))
            lines += [",".join(str(v) for v in rect) for rect in ext["skin"]]
    return "".join(line + "\r\n" for line in lines)


def has_tune(game):
    """Whether the game names a tune: an empty name or the no-tune name in any letter case names none."""
    return game["tune"] != "" and game["tune"].lower() != rules.NO_TUNE_NAME


def write_game_file(path, game):
    with open(path, "wb") as f:
        f.write(game_file_text(game).encode("cp932"))
