#!/usr/bin/python3
"""Makes the sample games (game files, tilesets, effects, tunes), the
built-in menu sound system/select.wav, the sheet-layout picture of the
authors' guide and the desktop icons in data/icons/. Everything is drawn,
synthesised or composed here; run it again after changing a map, a sprite or
a tune.

Usage: make_assets.py [REPOSITORY]   (default: the folder above tools/)"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qvassets import app_icon, qvg, sfx, wav  # noqa: E402
from qvassets.games import caverns, meadow, skyfort  # noqa: E402
from qvassets.layout_doc import sheet_layout  # noqa: E402

GAMES = (meadow, caverns, skyfort)


def make_game(root, module):
    folder = os.path.join(root, "games", module.FOLDER)
    os.makedirs(folder, exist_ok=True)
    game = module.game()
    summary = qvg.check_map(game["rows"], game["time_limit"], module.FOLDER)
    qvg.write_game_file(os.path.join(folder, module.FOLDER + ".qvg"), game)
    module.sheet().save(os.path.join(folder, game["tileset"]))
    for name, samples in module.sounds().items():
        wav.write_wav(os.path.join(folder, name), samples)
    ticks = module.tune(os.path.join(folder, game["tune"])) if qvg.has_tune(game) else 0
    print(f"{module.FOLDER}: {summary['rows']} rows x {summary['cols']} columns, "
          f"{summary['walkers']} walkers, {summary['bouncers']} bouncers, "
          f"time limit {summary['time_limit']} frames, tune {ticks} ticks")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    for module in GAMES:
        make_game(root, module)
    os.makedirs(os.path.join(root, "system"), exist_ok=True)
    wav.write_wav(os.path.join(root, "system", "select.wav"), sfx.select())
    os.makedirs(os.path.join(root, "docs"), exist_ok=True)
    sheet_layout(caverns.sheet().image).save_png(os.path.join(root, "docs", "sheet-layout.png"))
    app_icon.write_icons(os.path.join(root, "data", "icons"))
    print("system/select.wav, docs/sheet-layout.png, data/icons/")


if __name__ == "__main__":
    main()
