#!/usr/bin/env python3
"""Writes SettingsPanel.json, and the gear and pause buttons inside WelcomeScreen.json
and GamePlayScreen.json (replacing an earlier copy of them). Edit this script and run
it again rather than editing the JSON by hand.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, image, obj, rect, ref, shadow  # noqa: E402

PURPLE = "#8A5CF6"
ICON = "#6C4BD8"
CARD = "#FFF6E8"
GREEN = "#3CCB6A"
GREY = "#B9B2C8"

# (setting, label) in panel order; "volume" is a slider, the rest are switches.
ROWS = [
    ("sound", "Sound effects"),
    ("music", "Music"),
    ("volume", "Volume"),
    ("haptics", "Vibration"),
    ("blood", "Blood"),
    ("reduceFlashing", "Reduce flashing"),
    ("reduceShaking", "Reduce shaking"),
    ("slowMotion", "Slow motion"),
    ("batterySaver", "Battery saver"),
    ("fullscreen", "Full screen"),
]
ROW_STEP = 116
ROW_TOP = 560


def text(s, size, color=INK, align=1, outline=False):
    if outline:
        return gen.text(s, size, color, align, outline=3, drop=True, fit=20)
    return gen.text(s, size, color, align)


def button(name, label, color, pos, size, method, font=64):
    return obj(name, [rect(pos=pos, size=size), image(color, "Pill", True, True), shadow(-10),
                      {"type": "Button", "fields": {}},
                      {"type": "ButtonCall", "fields": {"target": None, "method": method}}], [
        obj("Shine", [rect((0, 1), (1, 1), (0.5, 1), (0, -10), (-40, size[1] * 0.38)),
                      image("#FFFFFF40", "Pill", False, True)]),
        obj("Label", [rect(size=(size[0] - 30, size[1])), text(label, font, "#FFFFFF", 1, True)]),
    ])


def switch_row():
    """The row template of a switch: the first switch's until a row overrides its place,
    its setting and its label."""
    setting, label = ROWS[0]
    return {"_note": "One switch of the settings panel (UI/SettingsPanel nests one per "
                     "switch); written by make_settings_panel.py."} | obj("SettingSwitch", [
        rect(pos=(0, 0), size=(820, 104)),
        image("#00000000", raycast=True),  # the whole row takes the tap
        {"type": "Toggle", "fields": {"targetGraphic": ref("Switch", "Image")}},
        {"type": "SettingToggle", "fields": {
            "setting": setting, "knob": ref("Switch/Knob", "RectTransform"),
            "track": ref("Switch", "Image"), "onColor": GREEN, "offColor": GREY}},
    ], [
        obj("Label", [rect((0, 0.5), None, (0, 0.5), (24, 0), (560, 96)), text(label, 50, INK, 0)]),
        obj("Switch", [rect((1, 0.5), None, (1, 0.5), (-16, 0), (170, 84)),
                       image(GREEN, "Pill", False, True), shadow(-4)], [
            obj("Knob", [rect(pos=(42, 0), size=(70, 70)), image("#FFFFFF", "Circle"),
                         shadow(-4)]),
        ]),
    ])


def switch_nest(path, setting, label, y):
    return {"template": "UI/Rows/SettingSwitch", "name": f"Row-{setting}", "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": [0, y]},
                            "SettingToggle": {"setting": setting}}},
        "Label": {"components": {"Text": {"text": label}}}}}


def slider_row(path, setting, label, y):
    row = f"Row-{setting}"
    here = f"{path}/{row}"
    return obj(row, [rect(pos=(0, y), size=(820, 104))], [
        obj("Label", [rect((0, 0.5), None, (0, 0.5), (24, 0), (300, 96)), text(label, 50, INK, 0)]),
        obj("Slider", [
            rect((1, 0.5), None, (1, 0.5), (-16, 0), (420, 100)),
            image("#00000000", raycast=True),
            {"type": "Slider", "fields": {
                "targetGraphic": ref(here + "/Slider/HandleArea/Handle", "Image"),
                "fillRect": ref(here + "/Slider/FillArea/Fill", "RectTransform"),
                "handleRect": ref(here + "/Slider/HandleArea/Handle", "RectTransform"),
                "minValue": 0, "maxValue": 1, "value": 0.8}},
            {"type": "SettingSlider", "fields": {"setting": setting}},
        ], [
            obj("Background", [rect((0, 0.5), (1, 0.5), size=(-30, 26)), image(GREY, "Pill", False, True)]),
            obj("FillArea", [rect((0, 0.5), (1, 0.5), size=(-70, 26))], [
                obj("Fill", [rect((0, 0), (1, 1), size=(36, 0)), image(GREEN, "Pill", False, True)]),
            ]),
            obj("HandleArea", [rect((0, 0), (1, 1), size=(-70, 0))], [
                obj("Handle", [rect(size=(70, -30)), image("#FFFFFF", "Circle"), shadow(-4)]),
            ]),
        ]),
    ])


def panel():
    card = "Sheet/Card"
    rows = []
    for i, (setting, label) in enumerate(ROWS):
        y = ROW_TOP - i * ROW_STEP
        make = slider_row if setting == "volume" else switch_nest
        rows.append(make(card, setting, label, y))
    close = button("Close", "DONE", GREEN, (0, -640), (520, 150), "Close")
    # The close button calls the panel, not the scene's gameManager.
    close["components"][-1]["fields"]["target"] = ref(".", "SettingsPanel")
    header = obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (700, 150)),
                            image(PURPLE, "Pill", False, True), shadow(-8)], [
        obj("Title", [rect(size=(660, 140)), text("SETTINGS", 72, "#FFFFFF", 1, True)]),
    ])
    card_obj = obj("Card", [rect(size=(920, 1580)), image(CARD, "Rounded", False, True),
                            shadow(-16)], [header] + rows + [close])
    # Shown while paused with a fling to play again (ReplayButton), beside RESUME.
    replay = gen.replay_button((-352, -640), (170, 110))
    sheet = obj("Sheet", [rect((0, 0), (1, 1)), image("#1A0F33B3", raycast=True)],
                [card_obj, replay], active=False)
    root = obj("SettingsPanel", [rect((0, 0), (1, 1)), {
        "type": "SettingsPanel", "fields": {
            "sheet": {"ref": "Sheet"},
            "title": ref("Sheet/Card/Header/Title", "Text"),
            "closeLabel": ref("Sheet/Card/Close/Label", "Text")}}], [sheet])
    root = {"_note": "The settings panel (gear on the welcome screen, pause during play); "
                     "written by make_settings_panel.py."} | root
    return root


def round_button(name, anchor, pos, fill, icon_children, method):
    return obj(name, [rect(anchor, None, (0.5, 0.5), pos, (100, 100)), image(fill, "Circle", True),
                      shadow(-6), {"type": "Button", "fields": {}},
                      {"type": "ButtonCall", "fields": {"target": None, "method": method}}],
               icon_children)


def gear(color, hole):
    teeth = []
    for k in range(8):
        a = k * 45
        x = round(27 * math.sin(math.radians(a)), 2)
        y = round(27 * math.cos(math.radians(a)), 2)
        teeth.append(obj(f"Tooth-{k}", [rect(pos=(x, y), size=(18, 20)), image(color, "Rounded", False, True)],
                         rotation=-a))
    return teeth + [obj("Body", [rect(size=(50, 50)), image(color, "Circle")]),
                    obj("Hole", [rect(size=(20, 20)), image(hole, "Circle")])]


def pause_icon(color):
    return [obj(f"Bar-{i}", [rect(pos=(x, 0), size=(15, 44)), image(color, "Pill", False, True)])
            for i, x in enumerate((-12, 12))]


gen.start(__doc__.splitlines()[0])
gen.write("UI/Rows/SettingSwitch", switch_row())
gen.write("UI/SettingsPanel", panel())
# Their targets are set where the scene nests the templates (Scenes/Game.json).
gen.patch("UI/WelcomeScreen", lambda doc: gen.put_child(doc, round_button(
    "settingsButton", (0, 1), (210, -150), "#FFFFFFDD", gear(ICON, "#FFFFFF"), "Open")))
gen.patch("UI/GamePlayScreen", lambda doc: gen.put_child(doc, round_button(
    "pauseButton", (0.5, 1), (0, -95), "#2B1B4ACC", pause_icon("#FFFFFF"), "Pause")))
print("ok")
