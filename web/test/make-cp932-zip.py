#!/usr/bin/env python3
"""Writes a ZIP of a sample game whose folder and game file have Japanese names in code page 932
without the UTF-8 flag, as archivers on Japanese Windows write them:
    make-cp932-zip.py GAME_FOLDER OUT.zip
"""
import os
import sys
import zipfile

folder, out = sys.argv[1], sys.argv[2]


class Cp932Info(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("cp932"), self.flag_bits & ~0x800


with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name in sorted(os.listdir(folder)):
        member = "はらっぱ/" + ("はらっぱ大冒険.qvg" if name.endswith(".qvg") else name)
        info = Cp932Info(member, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(folder, name), "rb") as f:
            z.writestr(info, f.read())
