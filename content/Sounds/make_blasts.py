#!/usr/bin/env python3
"""Writes the explosive, fire and electric sounds as AudioClip layers.

Explosion: a sharp crack, a low-passed noise roar and a sine thump falling in pitch.
NukeExplosion: the same, deeper and twice as long, with a rumbling tail.
MolotovBurst: glass shards (bright noise ticks) and a soft whoosh of flame.
FireLoop: one second of crackle (random soft ticks over a low hiss) that loops cleanly.
ElectricZap: a buzzing saw chord with a crackle, for a lightning strike and its spark.
FlameIgnite: the flame thrower catching: a soft thump under a rising rush of air.
FlameRoar: the flame thrower burning: one second of roar and hiss with a few crackles,
  that loops cleanly (its hum makes whole cycles in the second).
Edit this script and run it again rather than editing the JSON.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402

gen.start(__doc__.splitlines()[0])


def write(name, note, layers, volume=0.9, seed=3):
    doc = {"kind": "AudioClip", "_note": note + " (written by make_blasts.py)",
           "volume": volume, "seed": seed, "layers": layers}
    gen.write("Sounds/" + name, doc)


def blast(scale, tail):
    return [
        {"wave": "noise", "duration": 0.06, "attack": 0.0005, "decay": 0.02,
         "lowpass": 8000, "amplitude": 0.9},
        {"wave": "noise", "start": 0.005, "duration": 0.9 * scale, "attack": 0.004,
         "decay": 0.22 * scale, "lowpass": 900 / scale, "amplitude": 1.0},
        {"wave": "sine", "frequency": 110 / scale, "frequencyEnd": 32, "duration": 0.7 * scale,
         "attack": 0.003, "decay": 0.25 * scale, "amplitude": 1.0},
        {"wave": "noise", "start": 0.15, "duration": tail, "attack": 0.05,
         "decay": tail / 3, "release": 0.2, "lowpass": 260, "amplitude": 0.55},
    ]


write("Explosion", "Grenade blast: crack, roar and a falling thump", blast(1.0, 0.8))
write("NukeExplosion", "Nuke blast: a deeper, longer roar with a rumble", blast(1.8, 1.8),
      volume=1.0, seed=4)

rnd = random.Random(7)
shards = []
for i in range(9):
    shards.append({"wave": "noise", "start": round(0.004 + i * 0.018 + rnd.uniform(0, 0.01), 4),
                   "duration": 0.05, "attack": 0.0005, "decay": 0.01, "lowpass": 12000,
                   "amplitude": round(0.7 - i * 0.05, 3)})
shards.append({"wave": "noise", "start": 0.03, "duration": 0.7, "attack": 0.08, "decay": 0.3,
               "release": 0.2, "lowpass": 1400, "amplitude": 0.6})
shards.append({"wave": "sine", "frequency": 80, "frequencyEnd": 45, "duration": 0.35,
               "attack": 0.004, "decay": 0.12, "amplitude": 0.5})
write("MolotovBurst", "Molotov: glass breaking and a whoosh of flame", shards, seed=9)

crackle = [{"wave": "noise", "duration": 1.0, "attack": 0.0, "lowpass": 500, "amplitude": 0.25}]
for i in range(22):
    crackle.append({"wave": "noise", "start": round(rnd.uniform(0.0, 0.95), 3),
                    "duration": 0.03, "attack": 0.0005, "decay": 0.006, "lowpass": 6000,
                    "amplitude": round(rnd.uniform(0.25, 0.6), 3)})
write("FireLoop", "Fire: a one-second crackle over a low hiss; loops", crackle, volume=0.6,
      seed=12)

zap = []
for f in (95, 142.5, 190):
    zap.append({"wave": "saw", "frequency": f, "frequencyEnd": f * 0.85, "duration": 0.32,
                "attack": 0.002, "decay": 0.12, "release": 0.05, "lowpass": 3200,
                "amplitude": 0.28})
for i in range(8):
    zap.append({"wave": "noise", "start": round(i * 0.035 + rnd.uniform(0, 0.01), 4),
                "duration": 0.025, "attack": 0.0005, "decay": 0.006, "lowpass": 10000,
                "amplitude": 0.5})
write("ElectricZap", "Lightning: a buzzing crackle", zap, volume=0.7, seed=21)

ignite = [
    {"wave": "noise", "duration": 0.55, "attack": 0.09, "decay": 0.18, "release": 0.12,
     "lowpass": 500, "amplitude": 0.9},
    {"wave": "noise", "start": 0.02, "duration": 0.35, "attack": 0.05, "decay": 0.1,
     "release": 0.08, "lowpass": 3200, "amplitude": 0.35},
    {"wave": "sine", "frequency": 95, "frequencyEnd": 48, "duration": 0.3, "attack": 0.01,
     "decay": 0.1, "amplitude": 0.45},
]
write("FlameIgnite", "Flame thrower: a thump and a rush of air as it catches", ignite,
      volume=0.8, seed=31)

roar = [
    {"wave": "noise", "duration": 1.0, "attack": 0.0, "release": 0.0, "sustain": 1.0,
     "lowpass": 650, "amplitude": 0.55},
    {"wave": "noise", "duration": 1.0, "attack": 0.0, "release": 0.0, "sustain": 1.0,
     "lowpass": 2600, "amplitude": 0.16},
    {"wave": "sine", "frequency": 55, "frequencyEnd": 55, "duration": 1.0, "attack": 0.0,
     "release": 0.0, "sustain": 1.0, "amplitude": 0.18},
]
for i in range(9):
    roar.append({"wave": "noise", "start": round(rnd.uniform(0.0, 0.95), 3), "duration": 0.025,
                 "attack": 0.0005, "decay": 0.006, "lowpass": 7000,
                 "amplitude": round(rnd.uniform(0.2, 0.45), 3)})
write("FlameRoar", "Flame thrower: a steady roar and hiss with crackles; loops", roar,
      volume=0.7, seed=33)
