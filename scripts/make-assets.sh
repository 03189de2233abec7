#!/bin/sh
# Regenerates the sample games, system/select.wav and docs/sheet-layout.png
# from the generator in tools/ (Python 3 standard library only).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$here/tools/make_assets.py" "$here"
