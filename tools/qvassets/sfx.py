"""The effect recipes. Each returns float samples; a game picks a flavour
(the square duty and the key) so the three games sound related but not alike."""

from .wav import Voice, arpeggio, note_hz, render


def jump(duty=0.25, low=260.0, high=780.0):
    return render([(0.0, Voice("square", low, high, 0.16, 0.45, duty, release=0.05))])


def stomp(duty=0.5, pitch=520.0):
    return render([
        (0.0, Voice("noise", 1800.0, 300.0, 0.07, 0.5, release=0.04)),
        (0.0, Voice("square", pitch, pitch * 0.45, 0.09, 0.35, duty, release=0.03)),
        (0.07, Voice("square", pitch * 1.5, pitch * 2.0, 0.08, 0.3, duty, release=0.04)),
    ])


def clear(notes, step=0.11, duty=0.5, bass=None):
    voices = arpeggio(notes, step, "square", 0.35, duty, last_extra=0.6)
    if bass:
        voices += arpeggio(bass, step * 2, "triangle", 0.45, last_extra=0.5)
    return render(voices)


def miss(duty=0.5, start="E5"):
    top = note_hz(start)
    return render([
        (0.0, Voice("square", top, top * 1.06, 0.12, 0.35, duty, release=0.02)),
        (0.14, Voice("square", top * 0.8, top * 0.2, 0.75, 0.35, duty, release=0.2,
                     vibrato_hz=9.0, vibrato_depth=0.04)),
        (0.14, Voice("triangle", top * 0.4, top * 0.1, 0.75, 0.35, release=0.2)),
    ])


def cursor(pitch=1320.0, duty=0.25):
    return render([(0.0, Voice("square", pitch, pitch, 0.045, 0.3, duty, release=0.015))])


def decide(first="C6", second="G6", duty=0.5):
    a, b = note_hz(first), note_hz(second)
    return render([
        (0.0, Voice("square", a, a, 0.06, 0.32, duty, release=0.01)),
        (0.06, Voice("square", b, b, 0.12, 0.32, duty, release=0.06)),
    ])


def select():
    """The built-in menu sound: a soft two-step blip on a triangle."""
    return render([
        (0.0, Voice("triangle", 880.0, 880.0, 0.05, 0.5, release=0.01)),
        (0.05, Voice("triangle", 1174.7, 1174.7, 0.07, 0.5, release=0.05)),
    ])
