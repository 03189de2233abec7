#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from
the test fixtures and the sample games (games/*/), plus a few hand-made
configuration records and archives (ZIP and LZH with code page 932 names). Saves are made by running the replay tool on the save
fixture, so the seeds pass the integrity check and reach the restore itself.

usage: fuzz/seed_corpus.py [path/to/quorvelin-replay]
"""
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
MAX_SIDE = 12  # the frames target's largest map side


def put(target, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def game_files():
    paths = sorted(glob.glob(os.path.join(FIXTURES, "*.qvg")) + glob.glob(os.path.join(FIXTURES, "data", "*.qvg")))
    return paths + sorted(glob.glob(os.path.join(ROOT, "games", "*", "*.qvg")))


def with_fixture_tileset(data):
    """The same game naming the tileset that lies beside the fuzzed file."""
    return re.sub(rb'^("[^"]*","[^"]*",)"[^"]*"', rb'\1"play_tiles.bmp"', data, count=1)


def seed_game_files():
    for path in game_files():
        data = open(path, "rb").read()
        put("fuzz_game_file", data)
        put("fuzz_game_file", with_fixture_tileset(data))


def map_of(data):
    """Rows of tile codes of a game file, cropped to the frames target's size."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    items, used = [], 0
    while len(items) < 12 and used < len(lines):  # the header may span several lines
        items += re.findall(r'"[^"]*"|[^,]+', lines[used].decode("latin-1"))
        used += 1
    if len(items) < 12:
        return None
    rows, cols = int(float(items[5])), int(float(items[6]))
    out = []
    for line in lines[used:used + rows][:MAX_SIDE]:
        row = []
        for c in range(min(cols, MAX_SIDE)):
            cell = line[2 * c:2 * c + 2].decode("latin-1").strip()
            try:
                row.append(int(cell))
            except ValueError:
                row.append(0)
        out.append(row)
    return out


def tile_byte(code):
    if 0 <= code <= 6:
        return code
    return min(255, 200 + (code + 9) // 2)


KEY_PATTERNS = [
    b"\x04",                       # run right
    b"\x04" * 20 + b"\x05" * 4,    # run right, jump now and then
    b"\x02" * 30 + b"\x03" * 5,    # run left, jump
    b"\x00" * 40 + b"\x20" + b"\x00" * 40 + b"\x20",  # pause, resume
    b"\x44" * 3 + b"\x04" * 30,    # save while running
    b"\x04" * 60 + b"\x00" * 100 + b"\x08" * 3 + b"\x00" * 5 + b"\x01" * 3 + b"\x00" * 3,  # result menu
    b"\x80" * 3 + b"\x00" * 10 + b"\x01" * 2,  # focus loss
]


def seed_frames():
    for path in game_files():
        rows = map_of(open(path, "rb").read())
        if not rows:
            continue
        n_rows, n_cols = len(rows), max(len(r) for r in rows)
        cells = bytes(tile_byte(r[c] if c < len(r) else 0) for r in rows for c in range(n_cols))
        for walled in (False, True):
            head = bytes([n_rows - 1, n_cols - 1, 150, 4, 2 if walled else 0, 0, 0, 0, 0])
            for keys in KEY_PATTERNS if walled else KEY_PATTERNS[:2]:
                put("fuzz_frames", head + cells + keys)
    # Custom physics and a zero walk period on an open box.
    box = [2] * 6 + [2, 0, 0, 0, 0, 2] + [2, 1, 0, 5, 6, 2] + [2] * 6
    put("fuzz_frames", bytes([3, 5, 40, 0, 1, 12, 20, 30, 240]) + bytes(box) + b"\x05" * 10)


CONFIGS = [
    b'#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,""\r\n',
    b'#FALSE#,#FALSE#,1,2,3,4,5,6,7,8,"games/castle.qvg"\r\n',
    b'#TRUE#,#FALSE#,90,70000,1,2,3,4,5,6,"x.qvg"\r\n',
    b"#FALSE#\r\n",
    b'#TRUE#\r\n#TRUE#\r\n32\r\n88\r\n37\r\n39\r\n40\r\n38\r\n81\r\n82\r\n"\x83\x51\x81\x5b\x83\x80.qvg"\r\n',
    b'  #TRUE# , -1,32.5,88,,39,40,38,81,82,unquoted text\n',
    b'#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,"\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.qvg"\r\n',
]


def seed_configs():
    for data in CONFIGS:
        put("fuzz_config", data)


def seed_saves(replay):
    if not replay or not os.path.exists(replay):
        print("no replay tool: save seeds skipped", file=sys.stderr)
        return
    game = os.path.join(FIXTURES, "play_save.qvg")
    # A walker stands next to the start: the saves are made in the first play frames.
    scripts = [
        ["--seed", "1", "--tap", "Space@2", "--hold", "R@4-4"],
        ["--seed", "2", "--tap", "Space@2", "--hold", "R@3-3"],
        ["--seed", "3", "--tap", "Space@2", "--hold", "Left@3-12", "--hold", "R@12-12"],
        ["--seed", "4", "--tap", "Space@2", "--hold", "Space@3-6", "--hold", "R@6-6"],
    ]
    for script in scripts:
        with tempfile.TemporaryDirectory() as program:
            subprocess.run([replay, "--program-dir", program, "--turns", "40"] + script + ["--", game],
                           check=True, stdout=subprocess.DEVNULL)
            for save in glob.glob(os.path.join(program, "system", "*.sav")):
                put("fuzz_save", open(save, "rb").read())


def zip_of(members, compression=8, utf8=False):  # 8: deflated
    """A ZIP of (name bytes, data); unmarked names go in as their bytes, as on Japanese Windows."""
    import io
    import zipfile
    out = io.BytesIO()
    raw = {}
    with zipfile.ZipFile(out, "w", compression) as z:
        for i, (name, data) in enumerate(members):
            if utf8:
                z.writestr(zipfile.ZipInfo(name.decode("utf-8"), (2000, 1, 1, 0, 0, 0)), data)
                continue
            # zipfile marks every name beyond ASCII as UTF-8: an ASCII stand-in of the same length
            # goes in, and its bytes are replaced by the name's own afterwards.
            stand_in = ("@%d@" % i).ljust(len(name), "@").encode()
            raw[stand_in] = name
            z.writestr(zipfile.ZipInfo(stand_in.decode(), (2000, 1, 1, 0, 0, 0)), data)
    data = out.getvalue()
    for stand_in, name in raw.items():
        data = data.replace(stand_in, name)
    return data


def lzh_of(members):
    """An LZH of stored (-lh0-) members with level-0 headers."""
    import struct

    def crc16(data):
        crc = 0
        for b in data:
            crc ^= b
            for _ in range(8):
                crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
        return crc

    out = b""
    for name, data in members:
        h = b"-lh0-" + struct.pack("<III", len(data), len(data), 0x5A210000) + b"\x20\x00"
        h += bytes([len(name)]) + name + struct.pack("<H", crc16(data))
        out += bytes([len(h), sum(h) & 0xFF]) + h + data
    return out + b"\x00"


def seed_archives():
    cp932 = lambda text: text.encode("cp932")
    game = open(os.path.join(FIXTURES, "play_save.qvg"), "rb").read()
    small = [(cp932("マップ\\ゲーム.qvg"), game), (cp932("ソ\\ジャンプ.wav"), b"RIFF\x00\x00"), (b"readme.txt", b"hi")]
    import zipfile
    put("fuzz_archive", zip_of(small))
    put("fuzz_archive", zip_of(small, zipfile.ZIP_STORED))
    put("fuzz_archive", zip_of([(n.decode("cp932").encode("utf-8"), d) for n, d in small], utf8=True))
    put("fuzz_archive", zip_of([(b"inner.zip", zip_of(small))]))
    put("fuzz_archive", lzh_of(small))
    meadow = os.path.join(ROOT, "games", "meadow")
    put("fuzz_archive", zip_of([(("meadow/" + f).encode(), open(os.path.join(meadow, f), "rb").read())
                                for f in sorted(os.listdir(meadow))]))


def main():
    replay = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quorvelin-replay")
    shutil.rmtree(CORPUS, ignore_errors=True)  # the seeds follow the fixtures and games as they are now
    seed_game_files()
    seed_frames()
    seed_configs()
    seed_saves(replay)
    seed_archives()
    for target in sorted(os.listdir(CORPUS)):
        print(target, len(os.listdir(os.path.join(CORPUS, target))))


if __name__ == "__main__":
    main()
