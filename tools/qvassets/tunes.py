"""Arranging a tune: melody bars, a chord per bar, a bass figure and a drum
groove become a format 1 MIDI file with General MIDI programs."""

from . import midi

EIGHTH = midi.TICKS_PER_QUARTER // 2

_CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
                 "maj7": (0, 4, 7, 11), "sus": (0, 5, 7)}


def chord_notes(symbol, octave):
    """'F#m' at octave 3 -> MIDI keys of its root-position triad."""
    root = symbol[0]
    rest = symbol[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    base = midi.note_number(root + str(octave))
    return [base + i for i in _CHORD_SHAPES[rest]]


# Bass figures over one bar of eight eighths: (eighth, interval above the root, eighths long).
BASS_FIGURES = {
    "octaves": [(i, 12 if i % 2 else 0, 1) for i in range(8)],
    "walk": [(0, 0, 2), (2, 7, 2), (4, 12, 2), (6, 7, 2)],
    "drone": [(0, 0, 3), (3, 0, 1), (4, 7, 3), (7, 0, 1)],
    "gallop": [(0, 0, 1), (1, 0, 1), (2, 12, 1), (3, 0, 1), (4, 7, 1), (5, 7, 1), (6, 12, 1), (7, 7, 1)],
}

# Drum grooves over one bar in sixteenths: key -> string of 16 steps, x hit, - rest.
GROOVES = {
    "bouncy": {36: "x-------x-x-----", 38: "----x-------x---", 42: "x-x-x-x-x-x-x-x-"},
    "cave": {36: "x-----x---x-----", 38: "--------x-------", 42: "--x---x---x---x-", 75: "x------x------x-"},
    "march": {36: "x---x---x---x---", 38: "--x---x---x-x-xx", 42: "xxxxxxxxxxxxxxxx"},
}


def arrange(path, bpm, melody_bars, chords, programs, bass_figure, groove,
            pad=True, fill_every=8):
    """Writes the tune. `melody_bars` and `chords` have one entry per bar; the
    loop is exactly their length, so the tune restarts on the bar line."""
    bars = len(melody_bars)
    if len(chords) != bars:
        raise ValueError("one chord per melody bar")
    bar_ticks = 8 * EIGHTH
    end = bars * bar_ticks

    lead = midi.Track("Melody")
    lead.program(0, 0, programs["melody"])
    lead.control(0, 0, 7, 100)
    for n, bar in enumerate(melody_bars):
        tick = n * bar_ticks
        after = midi.lay_line(lead, 0, tick, bar, EIGHTH, velocity=100)
        if after - tick != bar_ticks:
            raise ValueError(f"melody bar {n} lasts {(after - tick) / EIGHTH} eighths")

    bass = midi.Track("Bass")
    bass.program(0, 1, programs["bass"])
    bass.control(0, 1, 7, 110)
    for n, symbol in enumerate(chords):
        root = chord_notes(symbol, 2)[0]
        for eighth, interval, length in BASS_FIGURES[bass_figure]:
            bass.note(n * bar_ticks + eighth * EIGHTH, 1, root + interval, int(length * EIGHTH * 0.85), 100)

    tracks = [midi.conductor(bpm), lead, bass]
    if pad:
        harmony = midi.Track("Harmony")
        harmony.program(0, 2, programs["pad"])
        harmony.control(0, 2, 7, 70)
        for n, symbol in enumerate(chords):
            for key in chord_notes(symbol, 4):
                harmony.note(n * bar_ticks, 2, key, bar_ticks - 20, 60)
        tracks.append(harmony)

    drums = midi.Track("Drums")
    sixteenth = EIGHTH // 2
    for n in range(bars):
        pattern = GROOVES[groove]
        last_of_phrase = fill_every and (n + 1) % fill_every == 0
        for key, steps in pattern.items():
            for i, hit in enumerate(steps):
                if hit == "x" and not (last_of_phrase and i >= 12):
                    drums.note(n * bar_ticks + i * sixteenth, midi.DRUM_CHANNEL, key, sixteenth - 10,
                               110 if key in (36, 38) else 80)
        if last_of_phrase:  # a snare roll leads into the next phrase
            for i in range(12, 16):
                drums.note(n * bar_ticks + i * sixteenth, midi.DRUM_CHANNEL, 38, sixteenth - 10, 70 + 10 * (i - 12))
        if n % fill_every == 0:
            drums.note(n * bar_ticks, midi.DRUM_CHANNEL, 49, EIGHTH, 90)
    tracks.append(drums)
    midi.write_midi(path, tracks, end)
    return end
