#!/usr/bin/env python3
"""Writes ColorPanel.json, the colour panel that opens after a character switch, and its
row template (Rows/ColourRow.json): seven swatch rows recolouring the character's skin,
shirt and trousers and the room's walls, ceiling, floor and platforms. Edit this script
and run it again rather than editing the JSON by hand.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, image, obj, rect, ref, shadow  # noqa: E402

PURPLE = "#8A5CF6"
CARD = "#FFF6E8"
GREEN = "#3CCB6A"

# (row name, label, swatches) in the pickers' order: the character's colours 1 to 3, then
# the walls, the ceiling, the floor and the platforms.
ROWS = [
    ("Skin", "Skin", ["#FFE0C4", "#F2C29B", "#E0A878", "#C68642", "#8D5524", "#5C3A21",
                      "#9FE07A", "#7FC8FF"]),
    ("Shirt", "Shirt", ["#3C8DFF", "#FF4D4D", "#FF9F1C", "#FFD93D", "#3CCB6A", "#8E5CFF",
                        "#FF6FB5", "#F5F5F5"]),
    ("Trousers", "Trousers", ["#2B3A67", "#1F1F2E", "#5A3E2B", "#3D6B4F", "#7A7A8C", "#4A90E2",
                              "#B23A48", "#E8D5B7"]),
    ("Walls", "Walls", ["#F7D6E0", "#FCE9B8", "#CDEAC0", "#BEE3F8", "#D9C8F5", "#FFD8BE",
                        "#E6E6E6", "#6F8FAF"]),
    ("Ceiling", "Ceiling", ["#FFFFFF", "#F2EBDD", "#E0E0E0", "#FFE7C2", "#D8ECF5", "#E9DDF7",
                            "#C9C2B8", "#8C8C8C"]),
    ("Floor", "Floor", ["#F2A65A", "#C98B5A", "#8B5E3C", "#D9B38C", "#7A9E7E", "#5B6C8F",
                        "#B85C5C", "#404040"]),
    ("Platforms", "Ledges", ["#F2665A", "#4FB0C6", "#6BCB77", "#FFD93D", "#9B5DE5", "#FF8FAB",
                             "#F4F1DE", "#3D405B"]),
]
ROW_STEP = 106
ROW_TOP = 355
CARD_SIZE = (1000, 1080)


def colour_row():
    """The row template: a label and a strip of eight swatches the finger presses or
    slides along (the first row's until a row overrides its place, label and swatches)."""
    _name, label, swatches = ROWS[0]
    return {"_note": "One swatch row of the colour panel (UI/ColorPanel nests one per "
                     "picker); written by make_colour_panel.py."} | obj("ColourRow", [
        rect(pos=(0, 0), size=(940, 100)),
    ], [
        obj("Label", [rect((0, 0.5), None, (0, 0.5), (10, 0), (200, 90)),
                      gen.text(label, 44, INK, 0, fit=24)]),
        obj("Picker", [rect((1, 0.5), None, (1, 0.5), (-6, 0), (720, 90)), {
            "type": "ColorPicker", "fields": {
                "colors": swatches, "columns": 8, "spacing": 14,
                "swatchSprite": gen.asset("Sprites/Circle"), "ringSprite": gen.asset("Sprites/Ring"),
                "ringColor": INK, "ringWidth": 7, "raycastTarget": True}}]),
    ])


def row_nest(name, label, swatches, y):
    return {"template": "UI/Rows/ColourRow", "name": f"Row-{name}", "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": [0, y]}}},
        "Label": {"components": {"Text": {"text": label}}},
        "Picker": {"components": {"ColorPicker": {"colors": swatches}}}}}


def panel():
    rows = [row_nest(name, label, swatches, ROW_TOP - i * ROW_STEP)
            for i, (name, label, swatches) in enumerate(ROWS)]
    header = obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (640, 130)),
                            image(PURPLE, "Pill", False, True), shadow(-8)], [
        obj("Title", [rect(size=(600, 120)), gen.text("COLOURS", 66, "#FFFFFF", 1, outline=3,
                                                      drop=True, fit=20)]),
    ])
    done = obj("Done", [rect((0.5, 0), None, (0.5, 0.5), (0, 90), (460, 130)),
                        image(GREEN, "Pill", True, True), shadow(-10),
                        {"type": "Button", "fields": {}},
                        {"type": "ClosePanel", "fields": {"panel": {"ref": "."}}}], [
        obj("Shine", [rect((0, 1), (1, 1), (0.5, 1), (0, -10), (-40, 48)),
                      image("#FFFFFF40", "Pill", False, True)]),
        obj("Label", [rect(size=(430, 130)), gen.text("DONE", 60, "#FFFFFF", 1, outline=3,
                                                      drop=True, fit=20)]),
    ])
    card = obj("Card", [rect((0.5, 1), None, (0.5, 1), (0, -230), CARD_SIZE),
                        image(CARD, "Rounded", True, True), shadow(-16)],
               [header] + rows + [done])
    pickers = [ref(f"Card/Row-{name}/Picker", "ColorPicker") for name, _l, _s in ROWS]
    root = obj("ColorPanel", [rect((0, 0), (1, 1)), {
        "type": "ColorPickerTester", "fields": {"picker": pickers, "SetColorOnStart": True}}],
        [card], active=False)
    return {"_note": "The colour panel: opens 0.2 s after the player switches character; the "
                     "scene gives it the small room's walls, ceiling and floor (entries 0 of "
                     "its lists), it finds the level's. Written by make_colour_panel.py."} | root


gen.start(__doc__.splitlines()[0])
gen.write("UI/Rows/ColourRow", colour_row())
gen.write("UI/ColorPanel", panel())
