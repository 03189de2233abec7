"""Chiptune-style sound effects: square, triangle and noise voices with pitch
sweeps and envelopes, written as 16-bit mono PCM WAV at 22050 Hz."""

import math
import random
import struct
import wave

RATE = 22050


class Voice:
    """One note of an effect: a waveform between two frequencies."""

    def __init__(self, wave_kind, start_hz, end_hz, seconds, volume=0.5, duty=0.5,
                 attack=0.005, release=0.04, vibrato_hz=0.0, vibrato_depth=0.0, curve="exp"):
        self.wave_kind = wave_kind
        self.start_hz = start_hz
        self.end_hz = end_hz
        self.seconds = seconds
        self.volume = volume
        self.duty = duty
        self.attack = attack
        self.release = release
        self.vibrato_hz = vibrato_hz
        self.vibrato_depth = vibrato_depth
        self.curve = curve


def _frequency(voice, t):
    progress = min(1.0, t / voice.seconds) if voice.seconds > 0 else 1.0
    if voice.curve == "exp" and voice.start_hz > 0 and voice.end_hz > 0:
        hz = voice.start_hz * (voice.end_hz / voice.start_hz) ** progress
    else:
        hz = voice.start_hz + (voice.end_hz - voice.start_hz) * progress
    if voice.vibrato_depth:
        hz *= 1.0 + voice.vibrato_depth * math.sin(2 * math.pi * voice.vibrato_hz * t)
    return hz


def _envelope(voice, t):
    if t < voice.attack:
        return t / voice.attack
    left = voice.seconds - t
    if left < voice.release:
        return max(0.0, left / voice.release)
    return 1.0


def render(voices_at, seed=7):
    """Mixes (start_seconds, Voice) pairs into float samples in -1..1."""
    noise = random.Random(seed)
    total = max(start + v.seconds for start, v in voices_at)
    out = [0.0] * (int(total * RATE) + 1)
    for start, v in voices_at:
        phase = 0.0
        held = 0.0
        first = int(start * RATE)
        for n in range(int(v.seconds * RATE)):
            t = n / RATE
            hz = _frequency(v, t)
            previous = phase
            phase = (phase + hz / RATE) % 1.0
            if v.wave_kind == "square":
                s = 1.0 if phase < v.duty else -1.0
            elif v.wave_kind == "triangle":
                s = 4.0 * abs(phase - 0.5) - 1.0
            elif v.wave_kind == "noise":
                if phase < previous:  # a new noise value once per period, as chip noise does
                    held = noise.uniform(-1.0, 1.0)
                s = held
            else:
                s = math.sin(2 * math.pi * phase)
            out[first + n] += s * v.volume * _envelope(v, t)
    return out


def note_hz(name):
    """'A4' -> 440.0; sharps as 'C#5'."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    semitone = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semitone += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semitone -= 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semitone
    return 440.0 * 2 ** ((midi - 69) / 12)


def write_wav(path, samples, peak=0.8):
    loudest = max(1e-9, max(abs(s) for s in samples))
    gain = peak / loudest if loudest > peak else 1.0
    frames = bytearray()
    for s in samples:
        frames += struct.pack("<h", int(max(-1.0, min(1.0, s * gain)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def arpeggio(notes, step, wave_kind="square", volume=0.4, duty=0.5, last_extra=0.0):
    """Consecutive notes, one every `step` seconds; the last may ring longer."""
    voices = []
    for i, name in enumerate(notes):
        length = step + (last_extra if i == len(notes) - 1 else 0.0)
        hz = note_hz(name)
        voices.append((i * step, Voice(wave_kind, hz, hz, length, volume, duty,
                                       release=min(0.06, length / 2))))
    return voices
