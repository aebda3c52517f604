#!/usr/bin/env python3
"""Writes HouseAdArt.json, the picture of the game's own ad card: an x-ray ragdoll
mid-fling with a bone snapping, and the weapons waiting for it. Edit this script and
run it again rather than editing the JSON by hand.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, obj  # noqa: E402

gen.start(__doc__.splitlines()[0])
BONE = "#F4EFE1"
GLOW = "#3FA9F540"
FLASH = "#FF3B3BCC"
STEEL = "#C9D3E0"
WOOD = "#8A5A3C"
BOMB = "#4A4266"
SPARK = "#FFB13B"


def shape(name, sprite, color, pos, size, angle=0.0, outline=True):
    comps = [gen.rect(pos=pos, size=size), gen.image(color, sprite, sliced=sprite == "Pill")]
    if outline:
        comps.append(gen.shadow(-5, INK + "CC"))
    return obj(name, comps, rotation=angle or None)


# The ragdoll is drawn by joints (canvas units about the picture's centre, y up), scaled
# about ORIGIN and lifted so the call-to-action pill below leaves its feet clear.
SCALE = 0.82
ORIGIN = (-100.0, 0.0)
LIFT = 34.0


def at(p):
    return (round(ORIGIN[0] + (p[0] - ORIGIN[0]) * SCALE, 1),
            round(ORIGIN[1] + (p[1] - ORIGIN[1]) * SCALE + LIFT, 1))


def bone(name, a, b, width):
    """A bone from joint a to joint b: a pill along the segment."""
    (ax, ay), (bx, by) = at(a), at(b)
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy) + width * 0.6
    angle = round(math.degrees(math.atan2(-dx, dy)), 1)  # turns the pill's y axis onto it
    return shape(name, "Pill", BONE, ((ax + bx) / 2, (ay + by) / 2),
                 (width * SCALE, length), angle)


def across(name, centre, direction, length, width):
    """A bone centred on a joint, across the given direction (ribs, the pelvis)."""
    cx, cy = centre
    dx, dy = direction
    n = math.hypot(dx, dy)
    px, py = -dy / n * length / 2, dx / n * length / 2
    return bone(name, (cx - px, cy - py), (cx + px, cy + py), width)


PELVIS, NECK = (-80, -60), (-122, 122)
UP = (NECK[0] - PELVIS[0], NECK[1] - PELVIS[1])


def along(t):
    return (PELVIS[0] + UP[0] * t, PELVIS[1] + UP[1] * t)


BREAK = (8, 196)  # the forearm snapping: the red flash sits on it
skull = at((NECK[0] + UP[0] * 0.3, NECK[1] + UP[1] * 0.3))
skeleton = [
    shape("Glow", "Circle", GLOW, at((-110, 30)), (420, 420), outline=False),
    shape("Flash", "Circle", FLASH, at(BREAK), (100, 100), outline=False),
    bone("Spine", PELVIS, NECK, 28),
    across("Rib1", along(0.86), UP, 112, 16),
    across("Rib2", along(0.72), UP, 100, 16),
    across("Rib3", along(0.58), UP, 84, 16),
    across("Hips", PELVIS, UP, 120, 34),
    bone("LeftUpperArm", (-128, 104), (-214, 150), 24),
    bone("LeftForeArm", (-214, 150), (-262, 236), 20),
    bone("RightUpperArm", (-110, 100), (-34, 156), 24),
    bone("RightForeArmA", (-34, 156), (-4, 184), 20),
    bone("RightForeArmB", (20, 208), (62, 250), 20),
    bone("LeftThigh", (-112, -70), (-168, -160), 28),
    bone("LeftShin", (-168, -160), (-136, -252), 24),
    bone("RightThigh", (-50, -52), (28, -118), 28),
    bone("RightShin", (28, -118), (40, -212), 24),
    shape("Skull", "Circle", BONE, skull, (86, 96), round(math.degrees(math.atan2(-UP[0], UP[1])), 1)),
]
weapons = [
    shape("KnifeBlade", "Pill", STEEL, (170, 150), (38, 170), -40),
    shape("KnifeHandle", "Pill", WOOD, (96, 62), (46, 84), -40),
    shape("SawBlade", "Ring", STEEL, (300, 40), (150, 150)),
    shape("SawHub", "Circle", STEEL, (300, 40), (44, 44)),
    shape("BombFuse", "Pill", WOOD, (330, -88), (14, 56), -30, outline=False),
    shape("Bomb", "Circle", BOMB, (300, -150), (136, 136)),
    shape("Spark", "Circle", SPARK, (346, -56), (38, 38), outline=False),
]
title = obj("Title", [gen.rect((0, 1), (1, 1), (0.5, 1), (0, -14), (-40, 70)),
                      gen.text("BREAK ALL 11 BONES!", 46, "#FFFFFF", outline=3)])

doc = {
    "_note": "Written by make_house_ad_art.py. The picture of the game's own ad card.",
    "name": "HouseAdArt",
    "layer": 5,
    "components": [gen.stretch()],
    "children": skeleton + weapons + [title],
}
gen.write("UI/HouseAdArt", doc)
