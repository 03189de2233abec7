#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from
the test fixtures and the sample games (games/*/), plus a few hand-made
configuration records, archives (ZIP and LZH with code page 932 names),
pictures, effects and tunes. Saves are made by running the replay tool on the
save fixture, so the seeds pass the integrity check and reach the restore
itself; effects in compressed forms are made with sox when it is installed.

usage: fuzz/seed_corpus.py [path/to/quorvelin-replay]
"""
import glob
import hashlib
import os
import base64
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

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
def bmp(width, height, bits=24, palette=b"", compression=0, pixels=None):
    row = (width * bits + 31) // 32 * 4
    if pixels is None:
        pixels = bytes((x * 37 + y * 11) & 0xFF for y in range(abs(height)) for x in range(row))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, colour_type=2, depth=8, extra=b""):
    chunk = png_chunk
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row = (width * channels * depth + 7) // 8
    raw = b"".join(b"\0" + bytes((x * 29 + y * 7) & 0xFF for x in range(row)) for y in range(height))
    body = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if colour_type == 3:
        body += chunk(b"PLTE", bytes(range(48)))
    body += extra
    return b"\x89PNG\r\n\x1a\n" + body + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


# A 2x2 GIF of two colours with a comment and a graphic control block, and a
# 16x16 JPEG the picture library wrote.
GIF = (b"GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\xff\xff\x00\x00!\xfe\x03hi!\x00"
       b"!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x04\x04\xc3\x10\x05\x00;")
JPEG = base64.b64decode("/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAAQABADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDm7ex244rat7HbjitO3sduOKuW9jtxxRVxf1Tzv+H+d/w/Iy/Hc1tT/9k=")


def seed_pictures():
    put("fuzz_picture", open(os.path.join(FIXTURES, "play_tiles.bmp"), "rb").read())
    for path in sorted(glob.glob(os.path.join(ROOT, "games", "*", "tiles.png"))):
        put("fuzz_picture", open(path, "rb").read())
    put("fuzz_picture", bmp(5, 3))
    put("fuzz_picture", bmp(4, -3, bits=32))
    put("fuzz_picture", bmp(6, 2, bits=8, palette=bytes(range(16)) * 4))
    put("fuzz_picture", bmp(4, 2, bits=8, palette=bytes(range(16)) * 4, compression=1,
                            pixels=b"\x04\x01\x00\x00\x04\x02\x00\x01"))
    for colour_type, depth in ((2, 8), (6, 8), (0, 1), (3, 4), (4, 16)):
        put("fuzz_picture", png(5, 4, colour_type, depth))
    # Text chunks of the three kinds, whole, for the fuzzer to cut and damage.
    put("fuzz_picture", png(4, 4, extra=png_chunk(b"tEXt", b"Comment\0" + b"x" * 60)
                        + png_chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"y" * 60))
                        + png_chunk(b"iTXt", b"Comment\0\0\0\0\0" + b"z" * 60)))
    put("fuzz_picture", GIF)
    put("fuzz_picture", JPEG)
    # At the limit and past it, by the header's claim.
    put("fuzz_picture", png(8192, 1, 0, 1))
    put("fuzz_picture", bmp(30000, 30000, pixels=b"\0" * 64))


def wav(rate, channels, bits, frames, tag=1):
    block = channels * bits // 8
    data = bytes((i * 13) & 0xFF for i in range(frames * block))
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" + b"fmt " +
            struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def seed_effects():
    for path in sorted(glob.glob(os.path.join(ROOT, "games", "*", "*.wav"))):
        data = open(path, "rb").read()
        if len(data) <= 16384:
            put("fuzz_wav", data)
    for rate, channels, bits in ((8000, 1, 8), (22050, 1, 16), (44100, 2, 16), (48000, 2, 32)):
        put("fuzz_wav", wav(rate, channels, bits, 64))
    put("fuzz_wav", wav(44100, 1, 32, 64, tag=3))
    claimed = bytearray(wav(11025, 1, 8, 40))
    claimed[40:44] = struct.pack("<I", 0x7FFFFFFF)  # a data chunk claiming far more than it holds
    put("fuzz_wav", bytes(claimed))
    if shutil.which("sox"):
        with tempfile.TemporaryDirectory() as folder:
            for encoding in ("ima-adpcm", "ms-adpcm", "u-law", "a-law"):
                out = os.path.join(folder, encoding + ".wav")
                subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-e", encoding, out, "synth", "0.05", "sine", "440"],
                               check=True, stderr=subprocess.DEVNULL)
                put("fuzz_wav", open(out, "rb").read())
    else:
        print("no sox: compressed effect seeds skipped", file=sys.stderr)


def midi(fmt, tracks, division, bodies):
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, division)
    for body in bodies:
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


END = b"\x00\xff\x2f\x00"


def seed_tunes():
    for path in sorted(glob.glob(os.path.join(ROOT, "games", "*", "tune.mid"))):
        put("fuzz_midi", open(path, "rb").read())
    notes = b"\x00\xc0\x05\x00\x90\x3c\x64\x60\x3c\x00\x00\x40\x64\x60\x80\x40\x40"
    put("fuzz_midi", midi(0, 1, 96, [notes + END]))
    put("fuzz_midi", midi(1, 2, 480, [b"\x00\xff\x51\x03\x07\xa1\x20\x83\x60\xff\x51\x03\x03\xd0\x90" + END,
                                      notes + b"\x00\xf0\x05\x7e\x7f\x09\x01\xf7" + END]))
    put("fuzz_midi", midi(2, 2, 96, [notes + END, notes + END]))
    put("fuzz_midi", midi(0, 1, 0xE728, [notes + END]))  # 25 frames a second, 40 ticks a frame
    smf = midi(0, 1, 96, [notes + END])
    body = b"RMID" + b"data" + struct.pack("<I", len(smf)) + smf
    put("fuzz_midi", b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    replay = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quorvelin-replay")
    shutil.rmtree(CORPUS, ignore_errors=True)  # the seeds follow the fixtures and games as they are now
    seed_game_files()
    seed_frames()
    seed_configs()
    seed_saves(replay)
    seed_archives()
    seed_pictures()
    seed_effects()
    seed_tunes()
    for target in sorted(os.listdir(CORPUS)):
        print(target, len(os.listdir(os.path.join(CORPUS, target))))


if __name__ == "__main__":
    main()
