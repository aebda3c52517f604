#!/usr/bin/env python3
"""Writes the bone tally's pieces of the interface: the row of the level-complete card's
list (Rows/TallyRow.json: a hazard and the bones it broke), the list itself at the foot
of the card in LevelCompletePanel.json, the caption of the HUD's bone figure (BoneUi.json)
and the best beside the level number on the welcome screen (WelcomeScreen.json). Edit this
script and run it again rather than editing those parts of the JSON by hand.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, image, obj, rect, stretch  # noqa: E402

RED = "#C8323C"
ROWS = 5
ROW_HEIGHT = 38
WIDTH = 880
HAZARD_WIDTH = 250


def row():
    return obj("TallyRow", [rect(size=(WIDTH, ROW_HEIGHT))], [
        obj("Hazard", [rect((0, 0.5), None, (0, 0.5), (20, 0), (HAZARD_WIDTH - 24, ROW_HEIGHT)),
                       gen.text("Spikes", 30, RED, 0, fit=18)]),
        obj("Bones", [rect((0, 0.5), None, (0, 0.5), (HAZARD_WIDTH, 0),
                           (WIDTH - HAZARD_WIDTH - 20, ROW_HEIGHT)),
                      gen.text("Head, Left arm", 28, INK, 0, bold=False, fit=16)]),
    ])


def row_nest(i, top):
    return {"template": "UI/Rows/TallyRow", "name": f"Row-{i}", "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": [0, top - i * ROW_HEIGHT]}}}}}


def tally():
    # At the card's foot, below the meter's last button.
    height = 56 + ROWS * ROW_HEIGHT
    top = height / 2 - 56 - ROW_HEIGHT / 2
    rows = [row_nest(i, top) for i in range(ROWS)]
    return obj("Tally", [
        rect((0.5, 0), None, (0.5, 0), (0, 18), (WIDTH + 20, height + 12)),
        image("#2B1B4A14", "Rounded", False, True),
        {"type": "TallyCard", "fields": {
            "flingsText": {"ref": "Card/Tally/Flings", "component": "Text"},
            "rows": [{"ref": f"Card/Tally/Row-{i}"} for i in range(ROWS)]}},
    ], [obj("Flings", [rect((0.5, 1), None, (0.5, 1), (0, -4), (WIDTH, 56)),
                       gen.text("1 FLING", 40, INK, 1, fit=20)])] + rows)


def level_complete_panel(doc):
    gen.put_child(gen.find_child(doc, "Card"), tally())


def bone_ui(doc):
    comps = [c for c in doc["components"] if c["type"] != "BoneFigure"]
    doc["components"] = comps + [{"type": "BoneFigure", "fields": {
        "caption": {"ref": "Caption", "component": "Text"}}}]
    gen.put_child(doc, obj("Caption", [rect((0, 0), None, (0, 1), (0, -10), (320, 56)),
                                       gen.text("", 38, "#FFFFFF", 0, outline=3, drop=True,
                                                fit=20)]))


def welcome_screen(doc):
    # To the right of "LEVEL n", on its line. The pill shows only with a best to show.
    gen.put_child(doc, obj("BestFlings", [
        rect((0.5, 1), None, (0.5, 1), (392, -215), (250, 70)),
        {"type": "BestFlingsLabel", "fields": {
            "label": {"ref": "BestFlings/Pill/Label", "component": "Text"},
            "backing": {"ref": "BestFlings/Pill"}}},
    ], [obj("Pill", [stretch(), image("#2B1B4A99", "Pill", False, True)], [
        obj("Label", [rect(size=(226, 62)), gen.text("BEST: 3 FLINGS", 34, "#FFE89A", 1, fit=16)]),
    ], active=False)]))


if __name__ == "__main__":
    gen.start(__doc__.splitlines()[0])
    gen.write("UI/Rows/TallyRow", row())
    gen.patch("UI/LevelCompletePanel", level_complete_panel)
    gen.patch("UI/BoneUi", bone_ui)
    gen.patch("UI/WelcomeScreen", welcome_screen)
