#!/usr/bin/env python3
"""Writes the hint hand: its mesh (Props/Meshes/HintHand), the fling hint every character
carries (Props/HintHand) and the picture of the same hand on the weapon button
(Sprites/HintHand). Run it after changing the hand rather than editing the JSON."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gen_common as gen  # noqa: E402

gen.start(__doc__.splitlines()[0])

SKIN = "#FFFFFF"
CREASE = "#E4E4EE"
CUFF = "#FF7A59"
CUFF_DARK = "#D9573A"


def capsule(radius, height, pos, color, rotation=None, segments=10):
    part = {"shape": "capsule", "radius": radius, "height": height, "segments": segments,
            "position": list(pos), "color": color}
    if rotation is not None:
        part["rotation"] = rotation
    return part


# ---- The hand ----------------------------------------------------------------------------
# A right hand pointing up, seen from its back: the tip of the index finger at the origin
# (the point that glides, and where the trail is drawn from), the hand below it. Facing
# +z, as the characters do: their 180-degree turn shows this side to the camera.
hand_parts = [
    # The index finger, straight up: two joints, the knuckle crease between them.
    capsule(0.05, 0.2, (0, -0.1, 0), SKIN),
    capsule(0.054, 0.2, (0, -0.24, 0), SKIN),
    gen.cylinder(0.056, 0.012, (0, -0.2, 0), CREASE, 10),
    # The palm: a rounded block.
    gen.sphere(1.0, (0.075, -0.44, 0.0), SKIN, 12, 8, scale=[0.15, 0.15, 0.075]),
    gen.box((0.24, 0.12, 0.13), (0.075, -0.5, -0.005), SKIN),
    # The three other fingers curled into the palm, their knuckles in a row.
    capsule(0.048, 0.17, (0.088, -0.36, 0.055), SKIN, [0, 0, 90]),
    capsule(0.046, 0.16, (0.105, -0.43, 0.065), SKIN, [0, 0, 90]),
    capsule(0.043, 0.14, (0.12, -0.5, 0.06), SKIN, [0, 0, 90]),
    # The thumb, along the side of the palm.
    capsule(0.05, 0.2, (-0.075, -0.43, 0.035), SKIN, [0, 0, -35]),
    # The sleeve's cuff at the wrist.
    gen.cylinder(0.13, 0.1, (0.075, -0.62, 0), CUFF, 12, scale=[1, 1, 0.62]),
    gen.cylinder(0.135, 0.025, (0.075, -0.575, 0), CUFF_DARK, 12, scale=[1, 1, 0.64]),
]
gen.write("Props/Meshes/HintHand", {"kind": "Mesh", "parts": hand_parts})

# The fling hint: the glide moves the root (it starts on the character's feet, at its
# origin, and every glide ends at height 1); "hand" sits in front of the belly so the
# gesture starts on the body, and "hand/trail" draws the line behind the fingertip. The
# code sets the scale of "hand" (to nothing while a panel is open), so the hand's own
# size is on "hand/model".
gen.write("Props/HintHand", {
    "name": "HintHand",
    "_note": "The fling hint: a pointing hand that glides away from the character, trailing a line. "
             "Off between glides; the code scales \"hand\" to nothing while a panel is open.",
    "children": [
        {"name": "hand", "position": [0.05, 1.0, 0.9],
         "children": [
             {"name": "model", "rotation": [0, 0, -12], "scale": [1.9, 1.9, 1.9],
              "components": [{"type": "MeshRenderer", "fields": {
                  "mesh": {"asset": "Props/Meshes/HintHand"},
                  "materials": [{"asset": "Props/Materials/White"}]}}]},
             {"name": "trail", "components": [{"type": "TrailRenderer", "fields": {
                 "time": 0.5, "startWidth": 0.3, "endWidth": 0.04,
                 "startColor": "#FFFFFFFF", "endColor": "#FFB43C30",
                 "minVertexDistance": 0.03, "emitting": False}}]}]}]})

# The same hand on the weapon button, pointing up at it.
gen.write("Sprites/HintHand", {
    "kind": "Sprite", "shape": "mesh", "mesh": "Props/Meshes/HintHand",
    "rotation": [0, 180, -20], "width": 200, "height": 200,
    "outline": gen.INK, "outlineWidth": 5})
