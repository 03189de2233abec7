#!/usr/bin/env python3
"""Writes src/platform/codec/cp932_table.inc: code page 932 as the C library's iconv converts it,
for the builds whose C library has no such converter (the web build). Run on a glibc system:
    tools/make-cp932-table.py > src/platform/codec/cp932_table.inc
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]


def converter(to, frm):
    cd = libc.iconv_open(to.encode(), frm.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("iconv has no %s to %s" % (frm, to))

    def convert(data):
        """The whole of `data` converted, or None when iconv stops anywhere in it."""
        libc.iconv(cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        src = ctypes.cast(inbuf, ctypes.c_char_p)
        dst = ctypes.cast(outbuf, ctypes.c_char_p)
        left = ctypes.c_size_t(len(data))
        room = ctypes.c_size_t(16)
        r = libc.iconv(cd, ctypes.byref(src), ctypes.byref(left), ctypes.byref(dst), ctypes.byref(room))
        if r == ctypes.c_size_t(-1).value or left.value:
            return None
        return outbuf.raw[:16 - room.value]
    return convert


to_utf8 = converter("UTF-8", "CP932")
from_utf8 = converter("CP932", "UTF-8")


def code_point(utf8):
    return ord(utf8.decode("utf-8")) if utf8 is not None and len(utf8.decode("utf-8")) == 1 else None


single = []
leads = []
for b in range(256):
    cp = code_point(to_utf8(bytes([b])))
    single.append(cp)
    if cp is None and any(code_point(to_utf8(bytes([b, t]))) is not None for t in range(256)):
        leads.append(b)

double = {lead: [code_point(to_utf8(bytes([lead, t]))) for t in range(256)] for lead in leads}

reverse = []
for cp in range(0x10000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    out = from_utf8(chr(cp).encode("utf-8"))
    if out is not None:
        reverse.append((cp, int.from_bytes(out, "big")))

NONE = 0xFFFF
w = sys.stdout.write
w("// Code page 932 as glibc's iconv converts it; written by tools/make-cp932-table.py, do not edit.\n")
w("// kSingle: the character of each single byte (0xFFFF: none, or a lead byte).\n")
w("// kLeads, kDouble: the characters of lead byte kLeads[i] followed by each trail byte.\n")
w("// kReverse: (character, code) pairs in the order of the characters.\n")


def rows(values, per_line):
    for i in range(0, len(values), per_line):
        w("    " + ", ".join(values[i:i + per_line]) + ",\n")


w("constexpr uint16_t kSingle[256] = {\n")
rows(["0x%04X" % (NONE if v is None else v) for v in single], 12)
w("};\n")
w("constexpr uint8_t kLeads[%d] = {\n" % len(leads))
rows(["0x%02X" % b for b in leads], 12)
w("};\n")
w("constexpr uint16_t kDouble[%d][256] = {\n" % len(leads))
for lead in leads:
    w("  {\n")
    rows(["0x%04X" % (NONE if v is None else v) for v in double[lead]], 12)
    w("  },\n")
w("};\n")
w("constexpr uint16_t kReverse[%d][2] = {\n" % len(reverse))
rows(["{0x%04X, 0x%04X}" % pair for pair in reverse], 6)
w("};\n")
