#!/usr/bin/env python3
"""Writes InfoPanel.json (the panel behind the welcome screen's "i": the game's name and
version, how to play, the libraries the game ships with and their licences), and in
WelcomeScreen.json the "i" button's call and the SKINS button's, which opens the character
shop. Edit this script and run it again
rather than editing the JSON by hand.

Each library's licence is read from its Debian package's copyright file (the licence of
its "Files: *" paragraph), so the panel names what the installed packages say; the
script stops with the file it could not read.

  make_info_panel.py           writes the files
  make_info_panel.py --check   writes nothing; exits 1 naming each file that differs
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, image, obj, rect, ref, shadow  # noqa: E402

PURPLE = "#8A5CF6"
CARD = "#FFF6E8"
GREEN = "#3CCB6A"
SOFT_INK = "#2B1B4AB3"

# (what the panel calls it, the Debian package whose copyright file names its licence)
LIBRARIES = [
    ("SDL2", "libsdl2-dev"),
    ("SDL2_mixer", "libsdl2-mixer-dev"),
    ("libepoxy", "libepoxy-dev"),
    ("Bullet Physics", "libbullet-dev"),
    ("GLM", "libglm-dev"),
    ("nlohmann-json", "nlohmann-json3-dev"),
    ("SQLite", "libsqlite3-dev"),
    ("Dear ImGui", "libimgui-dev"),
    ("stb", "libstb-dev"),
    ("DejaVu fonts", "fonts-dejavu-core"),
    ("fmt", "libfmt-dev"),
]
# Debian's short licence names, as a player reads them; any other is shown as it is.
READABLE = {
    "zlib/libpng": "zlib licence",
    "zlib/libpng and zlib-libpng-like-permissive": "zlib licence",
    "zlib": "zlib licence",
    "expat": "MIT licence",
    "public-domain": "public domain",
    "public-domain or expat": "public domain or MIT",
    "bitstream-vera": "Bitstream Vera licence",
    "expat with embedded exception": "MIT licence",
}
HOW_TO_PLAY = [
    "Press on the body, drag the way it should fly and let go.",
    "Hard hits break bones. Break every bone to win the level.",
    "Coins buy weapons (ARMS) to help you smash.",
]
ROW_STEP = 60


def licence_of(package):
    path = f"/usr/share/doc/{package}/copyright"
    try:
        text = open(path, encoding="utf-8").read()
    except OSError as e:
        sys.exit(f"{path}: cannot read the licence of {package}: {e.strerror}")
    for para in re.split(r"\n[ \t]*\n", text):
        files = re.search(r"^Files:\s*(.*)$", para, re.M)
        name = re.search(r"^License:\s*(.*)$", para, re.M)
        if files and name and files.group(1).split()[0] == "*":
            short = name.group(1).strip()
            return READABLE.get(short.lower(), short)
    sys.exit(f"{path}: no \"Files: *\" paragraph with a License field")


def text(s, size, color=INK, align=1, outline=False, wrap=False, bold=True):
    return gen.text(s, size, color, align, bold, wrap, 3 if outline else 0, outline, fit=20)


def panel():
    rows = []
    y = 640
    rows.append(obj("Version", [rect(pos=(0, y), size=(820, 70)), text("Version", 44, SOFT_INK)]))
    y -= 95
    rows.append(obj("HowToPlay", [rect(pos=(0, y), size=(820, 70)), text("HOW TO PLAY", 50, PURPLE)]))
    y -= 75
    for i, line in enumerate(HOW_TO_PLAY):
        rows.append(obj(f"Step-{i}", [rect(pos=(0, y - 45), size=(820, 110)),
                                       text(line, 40, INK, 1, wrap=True, bold=False)]))
        y -= 115
    y -= 40
    rows.append(obj("MadeWith", [rect(pos=(0, y), size=(820, 70)), text("MADE WITH", 50, PURPLE)]))
    y -= 70
    for name, package in LIBRARIES:
        rows.append(obj(f"Library-{name}", [rect(pos=(0, y), size=(820, ROW_STEP))], [
            obj("Name", [rect((0, 0.5), None, (0, 0.5), (10, 0), (360, ROW_STEP)),
                         text(name, 38, INK, 0)]),
            obj("Licence", [rect((1, 0.5), None, (1, 0.5), (-10, 0), (450, ROW_STEP)),
                            text(licence_of(package), 36, SOFT_INK, 2, bold=False)]),
        ]))
        y -= ROW_STEP
    close = obj("Close", [rect(pos=(0, -680), size=(480, 140)), image(GREEN, "Pill", True, True),
                          shadow(-10), {"type": "Button", "fields": {}},
                          {"type": "ButtonCall", "fields": {"target": ref(".", "InfoPanel"),
                                                            "method": "Close"}}], [
        obj("Shine", [rect((0, 1), (1, 1), (0.5, 1), (0, -10), (-40, 53)),
                      image("#FFFFFF40", "Pill", False, True)]),
        obj("Label", [rect(size=(450, 140)), text("CLOSE", 64, "#FFFFFF", 1, True)]),
    ])
    header = obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (700, 150)),
                            image(PURPLE, "Pill", False, True), shadow(-8)], [
        obj("Title", [rect(size=(660, 140)), text("BONECRUX", 72, "#FFFFFF", 1, True)]),
    ])
    card = obj("Card", [rect(size=(920, 1600)), image(CARD, "Rounded", False, True), shadow(-16)],
               [header] + rows + [close])
    sheet = obj("Sheet", [rect((0, 0), (1, 1)), image("#1A0F33B3", raycast=True)], [card],
                active=False)
    root = obj("InfoPanel", [rect((0, 0), (1, 1)), {
        "type": "InfoPanel", "fields": {
            "sheet": {"ref": "Sheet"},
            "versionLabel": ref("Sheet/Card/Version", "Text")}}], [sheet])
    return {"_note": "The information panel (the welcome screen's \"i\"); written by "
                     "make_info_panel.py."} | root


def welcome_screen(doc):
    for c in doc["children"]:
        kinds = ("Button", "ButtonCall")
        if c["name"] == "infoPanel":
            # Its target is set where the scene nests the template (Scenes/Game.json).
            c["components"] = [k for k in c["components"] if k["type"] not in kinds] + [
                {"type": "Button", "fields": {}}, gen.call("Open")]
        if c["name"] == "skinSelectionButton":
            c["components"] = [k for k in c["components"] if k["type"] != "ButtonCall"] + [
                gen.call("OpenCloseCharacterPanel")]
    doc["children"] = [c for c in doc["children"] if c["name"] != "ComingSoon"]


gen.start(__doc__.splitlines()[0])
gen.write("UI/InfoPanel", panel(), ascii=False)
gen.patch("UI/WelcomeScreen", welcome_screen)
print("ok")
