#!/usr/bin/env python3
"""Writes HouseAdArt.json, the picture of the game's own ad card: an x-ray ragdoll
mid-fling with a bone snapping, and the weapons waiting for it. Edit this script and
run it again rather than editing the JSON by hand.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BONE = "#F4EFE1"
INK = "#2B1B4A"
GLOW = "#3FA9F540"
FLASH = "#FF3B3BCC"
STEEL = "#C9D3E0"
WOOD = "#8A5A3C"
BOMB = "#26203A"
SPARK = "#FFB13B"


def rect(pos, size):
    return {"type": "RectTransform", "fields": {
        "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
        "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def shape(name, sprite, color, pos, size, angle=0.0, outline=True):
    comps = [rect(pos, size),
             {"type": "Image", "fields": {"color": color, "raycastTarget": False,
                                          "sprite": {"asset": "Sprites/" + sprite},
                                          "type": 1 if sprite == "Pill" else 0}}]
    if outline:
        comps.append({"type": "Shadow", "fields": {"effectColor": INK + "CC",
                                                   "effectDistance": [0, -5]}})
    o = {"name": name, "layer": 5, "components": comps}
    if angle:
        o["rotation"] = [0, 0, angle]
    return o


def bone(name, pos, length, width, angle):
    return shape(name, "Pill", BONE, pos, (width, length), angle)


skeleton = [
    shape("Glow", "Circle", GLOW, (-120, 10), (430, 430), outline=False),
    shape("Flash", "Circle", FLASH, (-12, 196), (96, 96), outline=False),
    bone("Spine", (-112, 40), 200, 30, -15),
    bone("Rib1", (-128, 100), 118, 18, 75),
    bone("Rib2", (-120, 72), 110, 18, 75),
    bone("Rib3", (-112, 44), 100, 18, 75),
    bone("Hips", (-86, -66), 116, 40, 75),
    bone("LeftUpperArm", (-206, 150), 120, 26, 60),
    bone("LeftForeArm", (-282, 196), 110, 22, 25),
    bone("RightUpperArm", (-70, 168), 116, 26, -55),
    bone("RightForeArmA", (-12, 214), 52, 22, -80),
    bone("RightForeArmB", (52, 190), 56, 22, -65),
    bone("LeftThigh", (-128, -150), 130, 30, 8),
    bone("LeftShin", (-150, -252), 120, 26, -8),
    bone("RightThigh", (-34, -134), 130, 30, -42),
    bone("RightShin", (44, -200), 120, 26, -62),
    shape("Skull", "Circle", BONE, (-152, 178), (96, 104)),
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
title = {"name": "Title", "layer": 5, "components": [
    {"type": "RectTransform", "fields": {
        "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
        "anchoredPosition": [0, -14], "sizeDelta": [-40, 70]}},
    {"type": "Text", "fields": {
        "text": "BREAK ALL 11 BONES!", "fontSize": 46, "fontStyle": 1, "hAlign": 1,
        "vAlign": 1, "color": "#FFFFFF", "raycastTarget": False, "wordWrap": False,
        "outline": True, "outlineColor": INK, "outlineDistance": 3}}]}

doc = {
    "_note": "Written by make_house_ad_art.py. The picture of the game's own ad card.",
    "name": "HouseAdArt",
    "layer": 5,
    "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
        "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}}],
    "children": skeleton + weapons + [title],
}
with open(os.path.join(HERE, "HouseAdArt.json"), "w") as f:
    json.dump(doc, f, indent=1)
    f.write("\n")
