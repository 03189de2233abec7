#!/bin/sh
# Regenerates the sample games, system/select.wav, docs/sheet-layout.png and
# the desktop icons in data/icons/ from the generator in tools/ (Python 3
# standard library only).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$here/tools/make_assets.py" "$here"
