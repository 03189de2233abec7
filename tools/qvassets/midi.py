"""Standard MIDI files of format 1 written byte by byte, and a small note
notation for composing tunes in code."""

import struct

TICKS_PER_QUARTER = 480
DRUM_CHANNEL = 9  # channel 10 as musicians count

_NOTE_BASE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_number(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb2' -> 46."""
    semitone = _NOTE_BASE[name[0].upper()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        semitone += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + semitone


def _varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name):
        self.name = name
        self.events = []  # (tick, order, bytes); order keeps note-offs before note-ons at one tick

    def meta(self, tick, kind, data):
        self.events.append((tick, 0, bytes((0xFF, kind)) + _varlen(len(data)) + data))

    def program(self, tick, channel, program):
        self.events.append((tick, 1, bytes((0xC0 | channel, program))))

    def control(self, tick, channel, controller, value):
        self.events.append((tick, 1, bytes((0xB0 | channel, controller, value))))

    def note(self, tick, channel, key, length, velocity=96):
        self.events.append((tick, 2, bytes((0x90 | channel, key, velocity))))
        self.events.append((tick + length, 0, bytes((0x80 | channel, key, 0))))

    def chunk(self, end_tick):
        body = bytearray()
        body += b"\x00\xFF\x03" + _varlen(len(self.name)) + self.name.encode("ascii")
        now = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += _varlen(tick - now) + data
            now = tick
        body += _varlen(max(0, end_tick - now)) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write_midi(path, tracks, end_tick):
    """Every track ends at `end_tick`, so the file's length is the loop's length."""
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS_PER_QUARTER)
    for t in tracks:
        data += t.chunk(end_tick)
    with open(path, "wb") as f:
        f.write(data)


def conductor(bpm, beats_per_bar=4):
    t = Track("Conductor")
    t.meta(0, 0x51, struct.pack(">I", int(round(60_000_000 / bpm)))[1:])
    t.meta(0, 0x58, bytes((beats_per_bar, 2, 24, 8)))
    return t


def parse_line(text, unit):
    """'E5 2 G5 1 r 1' style lists: a note (or r for rest) and its length in
    units of `unit` ticks. Returns (key or None, ticks) pairs."""
    words = text.split()
    out = []
    for i in range(0, len(words), 2):
        name, count = words[i], float(words[i + 1])
        key = None if name == "r" else note_number(name)
        out.append((key, int(round(count * unit))))
    return out


def lay_line(track, channel, start_tick, line, unit, velocity=96, gate=0.9):
    """Writes a parsed line from start_tick; returns the tick after it."""
    tick = start_tick
    for key, length in parse_line(line, unit):
        if key is not None:
            track.note(tick, channel, key, max(1, int(length * gate)), velocity)
        tick += length
    return tick
