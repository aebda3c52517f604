#!/usr/bin/env python3
"""Writes MusicLoop.json: the game's background tune, an 8-second loop at 120 bpm.

Four bars of I-vi-IV-V in C: a triangle bass on the beats, soft sine chord stabs on
the off-beats, a plucky square melody and a quiet noise hat. Every layer ends by 8 s
and a silent layer pins the clip to exactly 8 s, so the loop joins without a seam.
Edit this script and run it again rather than editing the JSON.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402

gen.start(__doc__.splitlines()[0])

BEAT = 0.5  # seconds at 120 bpm
BARS = [  # root, chord (semitones above C4)
    (0, [0, 4, 7]),     # C
    (-3, [-3, 0, 4]),   # Am
    (-7, [-7, -3, 0]),  # F
    (-5, [-5, -1, 2]),  # G
]
# Melody: (beat within the 16, semitones above C5, beats long)
MELODY = [(0, 7, 1), (1, 4, 0.5), (1.5, 7, 0.5), (2, 9, 1), (3, 7, 1),
          (4, 4, 1), (5, 0, 0.5), (5.5, 4, 0.5), (6, 2, 1.5),
          (8, 0, 1), (9, 2, 0.5), (9.5, 4, 0.5), (10, 5, 1), (11, 4, 1),
          (12, 2, 1), (13, 7, 0.5), (13.5, 5, 0.5), (14, 2, 1.5)]


def hz(semitones_from_c4):
    return round(261.626 * 2 ** (semitones_from_c4 / 12.0), 3)


layers = []
for bar, (root, chord) in enumerate(BARS):
    t0 = bar * 4 * BEAT
    for beat in (0, 2):
        layers.append({"wave": "triangle", "frequency": hz(root - 24), "amplitude": 0.42,
                       "start": t0 + beat * BEAT, "duration": 0.9, "attack": 0.01,
                       "decay": 0.35, "sustain": 0.35, "release": 0.12})
    for beat in (1, 3):
        layers.append({"wave": "triangle", "frequency": hz(root - 12), "amplitude": 0.22,
                       "start": t0 + beat * BEAT, "duration": 0.4, "attack": 0.01,
                       "decay": 0.15, "release": 0.08})
    for off in (0.5, 1.5, 2.5, 3.5):
        for note in chord:
            layers.append({"wave": "sine", "frequency": hz(note), "amplitude": 0.09,
                           "start": t0 + off * BEAT, "duration": 0.24, "attack": 0.008,
                           "decay": 0.09, "release": 0.06})
for beat, note, length in MELODY:
    layers.append({"wave": "square", "frequency": hz(note + 12), "amplitude": 0.07,
                   "start": beat * BEAT, "duration": length * BEAT * 0.95, "attack": 0.005,
                   "decay": 0.18, "sustain": 0.3, "release": 0.05, "lowpass": 2600})
for eighth in range(32):
    layers.append({"wave": "noise", "amplitude": 0.05 if eighth % 2 else 0.035,
                   "start": eighth * BEAT / 2, "duration": 0.06, "attack": 0.001,
                   "decay": 0.015, "lowpass": 9000})
layers.append({"wave": "sine", "frequency": 440, "amplitude": 0.0, "start": 7.9,
               "duration": 0.1})

doc = {"kind": "AudioClip",
       "_note": "Background music: an 8 s loop at 120 bpm (written by make_music.py).",
       "volume": 0.8, "seed": 5, "layers": layers}
gen.write("Sounds/MusicLoop", doc)
print(len(layers), "layers")
