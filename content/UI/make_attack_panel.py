#!/usr/bin/env python3
"""Writes the attack panel and the templates of its powers.

UI/AttackPanel: the panel on the right of the welcome screen (odd levels from 5), with
"content/0" (lightning), "content/1" (burn) and "content/2" (a rain of bombs); each power
is a round button with its picture, its name, a "free-text" pill and an "Rv-Icon" ad
badge (the game hides one of the two by level).
Effects/Lightning: one strike of the lightning power: a jagged bolt from the ceiling, a
light flash and a zap.
Effects/Flames: the fire of the burn power across the floor; its children 0 and 1 are two
rows of flame tongues the power shows in turn.
Edit this script and run it again rather than editing the JSON by hand.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, asset, obj  # noqa: E402

gen.start(__doc__.splitlines()[0])
write = gen.write


def rect(pos, size, anchor=(0.5, 0.5)):
    return gen.rect(anchor, None, (0.5, 0.5), pos, size)


def image(name, sprite, color, pos, size, angle=0.0, shadow=False, raycast=False):
    comps = [rect(pos, size), gen.image(color, sprite, raycast, sprite in ("Pill", "Rounded"))]
    if shadow:
        comps.append(gen.shadow(-10))
    return obj(name, comps, rotation=angle or None)


def text(name, s, pos, size, font, color="#FFFFFF"):
    return obj(name, [rect(pos, size), gen.text(s, font, color, outline=2.4, fit=14)])


def picture(kind):
    if kind == "lightning":
        y = "#FFE14D"
        return [image("a", "Pill", y, (-6, 30), (24, 66), -28),
                image("b", "Pill", y, (2, 2), (62, 20), 18),
                image("c", "Pill", y, (10, -28), (24, 66), -28)]
    if kind == "fire":
        return [image("outer", "Circle", "#FF6A1F", (0, -16), (84, 84)),
                image("tip", "Rounded", "#FF6A1F", (0, 14), (58, 58), 45),
                image("inner", "Circle", "#FFD54D", (0, -24), (46, 46)),
                image("innerTip", "Rounded", "#FFD54D", (0, -6), (30, 30), 45)]
    return [image("shell", "Circle", "#2E2B3A", (-6, -12), (86, 86)),
            image("shine", "Circle", "#FFFFFF55", (-22, 4), (22, 22)),
            image("fuse", "Pill", "#C98A4B", (22, 30), (12, 34), -35),
            text("spark", "\u2605", (34, 50), (40, 40), 36, "#FFD24D")]


def power(index, name, label, color, kind, y):
    return {
        "name": str(index), "layer": 5,
        "components": [rect((0, y), (190, 190)),
                       gen.image(color, "Circle", True), gen.shadow(-10),
                       {"type": "Button", "fields": {}},
                       # Shown as loading while its ad is not ready, when it costs one.
                       {"type": "RewardedAdButton",
                        "fields": {"adBadge": {"ref": f"content/{index}/Rv-Icon"}}}],
        "children": [
            image("Ring", "Ring", "#FFFFFFCC", (0, 0), (176, 176)),
            {"name": "Picture", "layer": 5, "components": [rect((0, 22), (120, 120))],
             "children": picture(kind)},
            text("Label", label, (0, -46), (160, 44), 34),
            {"name": "free-text", "layer": 5,
             "components": [rect((0, -98), (120, 46)),
                            gen.image("#3CCB6A", "Pill", False, True)],
             "children": [text("Text", "FREE", (0, 0), (110, 40), 30)]},
            {"name": "Rv-Icon", "layer": 5,
             "components": [rect((-74, 70), (64, 64)),
                            gen.image("#FFB020", "Circle"), gen.shadow(-4, INK + "88")],
             "children": [text("Play", "\u25B6", (3, 6), (40, 34), 28),
                          text("Ad", "AD", (0, -17), (50, 22), 18)]},
        ],
    }


write("UI/AttackPanel", {
    "name": "AttackPanel",
    "_note": "The attack powers offered before the run on odd levels from 5 (two of three "
             "show). Written by make_attack_panel.py.",
    "layer": 5,
    "active": False,
    "components": [
        rect((-130, -40), (200, 660), anchor=(1, 0.5)),
        {"type": "CanvasGroup", "fields": {}},
        {"type": "AttackPanelScript", "fields": {
            "automicBomb": asset("Explosives/AtomicBomb"),
            "lightning": asset("Effects/Lightning"),
            "flam": asset("Effects/Flames")}},
    ],
    "children": [
        {"name": "content", "layer": 5, "components": [rect((0, 0), (200, 660))],
         "children": [power(0, "Lightning", "ZAP", "#3DA5FF", "lightning", 220),
                      power(1, "Burn", "BURN", "#FF7A3D", "fire", 0),
                      power(2, "Bombs", "BOMBS", "#8E63D2", "bombs", -220)]},
    ],
})


# ---- Lightning -------------------------------------------------------------------------
points = [(0, 0), (0.45, 1.3), (-0.35, 2.6), (0.4, 3.9), (-0.45, 5.3), (0.3, 6.6),
          (-0.2, 8.0), (0.1, 9.5)]
parts, glow = [], []
for (x0, y0), (x1, y1) in zip(points, points[1:]):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    angle = -math.degrees(math.atan2(dx, dy))
    centre = [round((x0 + x1) / 2, 3), round((y0 + y1) / 2, 3), 0]
    parts.append({"shape": "box", "size": [0.14, round(length + 0.08, 3), 0.14],
                  "position": centre, "rotation": [0, 0, round(angle, 2)], "color": "#FFFFFF"})
    glow.append({"shape": "box", "size": [0.36, round(length + 0.2, 3), 0.05],
                 "position": [centre[0], centre[1], 0.1], "rotation": [0, 0, round(angle, 2)], "color": "#FFFFFF"})
write("Effects/Meshes/LightningBolt", {"kind": "Mesh", "parts": parts})
write("Effects/Meshes/LightningGlow", {"kind": "Mesh", "parts": glow})
write("Effects/Materials/Bolt", {"kind": "Material", "_note": "the white-hot core of a bolt",
                                  "shader": "unlit", "colors": {"_Color": "#F2FBFF"}})
write("Effects/Materials/BoltGlow", {"kind": "Material", "_note": "the blue edge round a bolt",
                                      "shader": "unlit", "colors": {"_Color": "#4FB4FF"}})
write("Effects/Lightning", {
    "name": "Lightning",
    "_note": "One strike of the lightning power: a bolt from the ceiling to the body, a "
             "light flash and a zap (placed on the spine, gone at the next strike)",
    "components": [
        {"type": "LightFlash", "fields": {"boost": 1.4, "seconds": 0.25}},
        {"type": "AudioSource", "fields": {"clip": asset("Sounds/ElectricZap"),
                                           "playOnAwake": True}},
        {"type": "ParticleSystem", "fields": {
            "looping": False, "duration": 0.05, "playOnAwake": True, "simulationSpace": 1,
            "startLifetimeMin": 0.15, "startLifetimeMax": 0.35, "startSpeedMin": 3,
            "startSpeedMax": 7, "startSizeMin": 0.05, "startSizeMax": 0.12,
            "startColorMin": "#FFFFFF", "startColorMax": "#8FDFFF", "rateOverTime": 600,
            "maxParticles": 30, "shapeType": 1, "shapeRadius": 0.15,
            "colorStart": "#FFFFFFFF", "colorEnd": "#4FA8FF00", "drag": 2,
            "material": asset("Effects/Materials/Electric")}},
    ],
    "children": [
        {"name": "Bolt", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": asset("Effects/Meshes/LightningBolt"),
            "materials": [asset("Effects/Materials/Bolt")]}}]},
        {"name": "Glow", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": asset("Effects/Meshes/LightningGlow"),
            "materials": [asset("Effects/Materials/BoltGlow")]}}]},
    ],
})


# ---- Flames ----------------------------------------------------------------------------
def tongues(xs, heights):
    outer, inner = [], []
    for x, h in zip(xs, heights):
        h *= 1.5
        outer.append({"shape": "sphere", "radius": 0.5, "segments": 8, "rings": 6,
                      "position": [x, h * 0.5, 0], "scale": [1.0, h, 0.5], "color": "#FFFFFF"})
        # The heart sits in the middle of its tongue, not at the foot: a row is shown up
        # to a unit sunk into the floor, and the floor in front hides the foot of it.
        inner.append({"shape": "sphere", "radius": 0.3, "segments": 8, "rings": 6,
                      "position": [x, h * 0.55, -0.3], "scale": [1.1, h, 0.5],
                      "color": "#FFFFFF"})
    return outer, inner


write("Effects/Materials/FlameOuter", {"kind": "Material", "_note": "flame tongues: orange",
                                        "shader": "lit", "colors": {"_Color": "#FF7A2A", "_EmissionColor": "#D0300080"}})
write("Effects/Materials/FlameInner", {"kind": "Material", "_note": "flame tongues: the yellow heart",
                                        "shader": "lit", "colors": {"_Color": "#FFE066", "_EmissionColor": "#FFB02090"}})
rows = []
for i, (xs, hs) in enumerate([
        ([-4.2, -2.8, -1.4, 0.0, 1.4, 2.8, 4.2], [2.0, 2.6, 1.8, 2.8, 2.1, 2.5, 1.9]),
        ([-3.5, -2.1, -0.7, 0.7, 2.1, 3.5], [2.5, 1.9, 2.7, 2.0, 2.8, 2.2])]):
    outer, inner = tongues(xs, hs)
    write(f"Effects/Meshes/Flames-{i}", {"kind": "Mesh", "parts": outer})
    write(f"Effects/Meshes/Flames-{i}-Heart", {"kind": "Mesh", "parts": inner})
    rows.append({"name": str(i), "active": False, "children": [
        {"name": "Tongues", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": asset(f"Effects/Meshes/Flames-{i}"),
            "materials": [asset("Effects/Materials/FlameOuter")]}}]},
        {"name": "Heart", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": asset(f"Effects/Meshes/Flames-{i}-Heart"),
            "materials": [asset("Effects/Materials/FlameInner")]}}]},
    ]})
write("Effects/Flames", {
    "name": "Flames",
    "_note": "The burn power's fire across the floor, in front of the body: children 0 and 1 "
             "are two rows of tongues shown in turn, each at local y -1 or 0",
    "position": [0, -3.55, -0.9],
    "components": [
        {"type": "ParticleSystem", "fields": {
            "looping": True, "duration": 1, "playOnAwake": True, "simulationSpace": 1,
            "startLifetimeMin": 0.4, "startLifetimeMax": 0.8, "startSpeedMin": 0.0,
            "startSpeedMax": 0.3, "startSizeMin": 0.3, "startSizeMax": 0.6,
            "startColorMin": "#FFE14D", "startColorMax": "#FF7A1F", "gravityModifier": -0.45,
            "rateOverTime": 80, "maxParticles": 80, "shapeType": 3,
            "shapeBoxSize": [9, 0.4, 0.3], "colorStart": "#FFFFFFE6",
            "colorEnd": "#FF300000", "sizeEnd": 0.3, "drag": 0.6,
            "material": asset("Effects/Materials/ObstacleFlame")}},
        {"type": "AudioSource", "fields": {"clip": asset("Sounds/FireLoop"), "loop": True,
                                           "playOnAwake": True}},
    ],
    "children": rows,
})
