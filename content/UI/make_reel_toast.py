#!/usr/bin/env python3
"""Writes ReelToast.json: the toast of the break reel (the replay's SAVE REEL), a canvas of
its own above the replay's controls and kept out of frame captures, so the reel it
reports on never shows it. While a reel is saved it shows the progress with a bar, then
the file's name (or why it was not saved). Edit this script and run it again rather than
editing the JSON by hand.

  make_reel_toast.py           writes the file
  make_reel_toast.py --check   writes nothing; exits 1 naming each file that differs
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import image, obj, rect, ref, shadow  # noqa: E402

CARD = "#2B1B4AE6"
GREEN = "#3CCB6A"
TRACK = "#FFFFFF33"


def bar():
    filled = image(GREEN)
    filled["fields"].update({"type": 2, "fillMethod": 0, "fillOrigin": 0, "fillAmount": 0})
    return obj("Bar", [rect((0, 0), (1, 1)), filled])


def toast():
    track = obj("Track", [rect((0.5, 0), None, (0.5, 0), (0, 34), (760, 20)), image(TRACK)],
                [bar()])
    label = obj("Label", [rect((0.5, 1), None, (0.5, 1), (0, -22), (860, 150)),
                          gen.text("", 44, "#FFFFFF", 1, True, True, fit=22)])
    return obj("Toast", [rect((0.5, 1), None, (0.5, 1), (0, -300), (920, 230)),
                         image(CARD, "Rounded", False, True), shadow(-10)],
               [label, track], active=False)


def panel():
    root = obj("ReelToast", [
        {"type": "Canvas", "fields": {"referenceResolution": [1080, 1920],
                                      "matchWidthOrHeight": 0, "expandToFit": True,
                                      "sortOrder": 60, "shownInCaptures": False}},
        {"type": "RectTransform", "fields": {}},
        {"type": "ReelToast", "fields": {"toast": ref("Toast"),
                                         "label": ref("Toast/Label", "Text"),
                                         "track": ref("Toast/Track"),
                                         "bar": ref("Toast/Track/Bar", "Image")}},
    ], [toast()])
    return {"_note": "The break reel's toast: progress, then the file saved; written by "
                     "make_reel_toast.py."} | root


gen.start(__doc__.splitlines()[0])
gen.write("UI/ReelToast", panel(), ascii=False)
print("ok")
