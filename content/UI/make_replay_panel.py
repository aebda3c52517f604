#!/usr/bin/env python3
"""Writes ReplayPanel.json (the controls over an instant replay: the scrub bar, play and
pause, the three speeds, close), and the REPLAY button (gen_common.replay_button)
inside LevelCompletePanel.json and GameOverPanel.json (replacing an earlier copy of it). Edit this
script and run it again rather than editing the JSON by hand.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import image, obj, rect, shadow  # noqa: E402

PURPLE = "#8A5CF6"
GREEN = "#3CCB6A"
GREY = "#B9B2C8"
BAR = "#1A0F33CC"

# (name, label, x) of the speed buttons, left to right; the viewer finds them by name.
SPEEDS = [("Speed-1", "1x", -100), ("Speed-2", "1/2x", 80), ("Speed-4", "1/4x", 260)]


def text(s, size, color="#FFFFFF", align=1):
    return gen.text(s, size, color, align, outline=3, drop=True, fit=20)


def pill(name, label, color, pos, size, anchor=(0.5, 0.5), font=52):
    return obj(name, [rect(anchor, None, (0.5, 0.5), pos, size), image(color, "Pill", True, True),
                      shadow(-8), gen.button_parts()], [
        obj("Shine", [rect((0, 1), (1, 1), (0.5, 1), (0, -8), (-30, size[1] * 0.38)),
                      image("#FFFFFF40", "Pill", False, True)]),
        obj("Label", [rect(size=(size[0] - 24, size[1])), text(label, font)]),
    ])


def scrub_bar():
    here = "Bar/Scrub"
    return obj("Scrub", [
        rect((0, 1), (1, 1), (0.5, 1), (0, -40), (-100, 100)),
        image("#00000000", raycast=True),
        {"type": "Slider", "fields": {
            "targetGraphic": gen.ref(here + "/HandleArea/Handle", "Image"),
            "fillRect": gen.ref(here + "/FillArea/Fill", "RectTransform"),
            "handleRect": gen.ref(here + "/HandleArea/Handle", "RectTransform"),
            "minValue": 0, "maxValue": 1, "value": 0}},
    ], [
        obj("Background", [rect((0, 0.5), (1, 0.5), size=(-30, 24)), image(GREY, "Pill", False, True)]),
        obj("FillArea", [rect((0, 0.5), (1, 0.5), size=(-70, 24))], [
            obj("Fill", [rect((0, 0), (1, 1), size=(36, 0)), image(GREEN, "Pill", False, True)]),
        ]),
        obj("HandleArea", [rect((0, 0), (1, 1), size=(-70, 0))], [
            obj("Handle", [rect(size=(70, -24)), image("#FFFFFF", "Circle"), shadow(-4)]),
        ]),
    ])


def panel():
    speeds = [pill(name, label, GREY, (x, 90), (160, 110), (0.5, 0), 44) for name, label, x in SPEEDS]
    bar = obj("Bar", [rect((0, 0), (1, 0), (0.5, 0), (0, 0), (0, 330)), image(BAR, raycast=True)], [
        scrub_bar(),
        obj("Time", [rect((0, 1), (0, 1), (0, 1), (60, -140), (420, 70)), text("0.0 / 0.0 s", 44, "#FFFFFF", 0)]),
        pill("Play", "PAUSE", PURPLE, (-330, 90), (240, 110), (0.5, 0), 44),
    ] + speeds)
    title = obj("Title", [rect((0, 1), (1, 1), (0.5, 1), (0, -60), (-300, 90)),
                          text("INSTANT REPLAY", 60)])
    hint = obj("Hint", [rect((0, 1), (1, 1), (0.5, 1), (0, -150), (-300, 60)),
                        text("Drag to turn the camera", 38)])
    close = pill("Close", "X", "#FF5A6E", (-90, -100), (120, 120), (1, 1), 60)
    save = pill("SaveReel", "SAVE REEL", GREEN, (140, -100), (240, 100), (0, 1), 34)
    root = obj("ReplayPanel", [
        rect((0, 0), (1, 1)),
        # Its own canvas, drawn over the replayed room; kept out of recorded clips.
        {"type": "Canvas", "fields": {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0,
                                      "expandToFit": True, "shownInCaptures": False}},
    ], [title, hint, close, save, bar])
    return {"_note": "The controls over an instant replay (the viewer finds its parts by "
                     "name); written by make_replay_panel.py."} | root


def before_meter(doc, child):
    """In the place of the one of its name, or just before the reward meter, which
    make_coin_panels.py keeps last."""
    names = [c.get("name") for c in doc["children"]]
    if child["name"] not in names and "RewardMeter" in names:
        doc["children"].insert(names.index("RewardMeter"), child)
    else:
        gen.put_child(doc, child)


gen.start(__doc__.splitlines()[0])
gen.write("UI/ReplayPanel", panel())
# Clear of what the cards hold (the pause sheet's is written by make_settings_panel.py,
# which writes that panel): on the level-complete card beside NO THANKS, as the bone
# tally fills the card's foot.
gen.patch("UI/LevelCompletePanel",
          lambda doc: before_meter(doc, gen.replay_button((334, -460), (200, 100))))
gen.patch("UI/GameOverPanel", lambda doc: gen.put_child(doc, gen.replay_button((0, -610))))
print("ok")
