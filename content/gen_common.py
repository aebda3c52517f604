"""What the content generators (the make_*.py scripts beside the JSON) share: where they
read and write, and the JSON nodes they are built of.

A generator writes by resource path ("UI/WeaponPanel", "Weapons/Meshes/Axe.json") into
the content folder, or into the folder given with --out (as if that folder were the
content folder), so check_generators.py can run it and compare what it makes with the
committed files; with --check it writes into a folder of its own, compares, and exits 1
naming each file that differs. A generator that changes part of a hand-made document reads that
document from the content folder and writes the result to the output folder.

Only the python3 standard library is used: nothing to install.
"""
import argparse
import atexit
import difflib
import json
import os
import shutil
import sys
import tempfile

CONTENT = os.path.dirname(os.path.abspath(__file__))
_out = CONTENT

INK = "#2B1B4A"
SHADOW = "#2B1B4A66"


def start(description, flags=()):
    """Reads the command line every generator takes (--out DIR, --check) and any flags of
    its own (each a (name, help) pair); returns the parsed options."""
    global _out
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--out", metavar="DIR",
                        help="write into DIR as if it were the content folder")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 naming each file that differs from what "
                             "this script writes")
    for name, text in flags:
        parser.add_argument(name, action="store_true", help=text)
    args = parser.parse_args()
    _out = os.path.abspath(args.out) if args.out else CONTENT
    if args.check:
        _out = tempfile.mkdtemp(prefix="content-check-")
        atexit.register(_check_at_exit, _out, os.path.basename(sys.argv[0]))
    return args


def _check_at_exit(out, script):
    problems = compare(out, script)
    shutil.rmtree(out, ignore_errors=True)
    for p in problems:
        print(p)
    if problems:
        sys.stdout.flush()
        os._exit(1)


def compare(out, script):
    """What differs between the files a generator wrote under `out` and the committed
    ones: one line (and the first lines of the difference) per file."""
    problems = []
    written = 0
    for folder, _dirs, files in os.walk(out):
        for f in sorted(files):
            made = os.path.join(folder, f)
            rel = os.path.relpath(made, out)
            written += 1
            committed = os.path.join(CONTENT, rel)
            if not os.path.exists(committed):
                problems.append(f"{script}: writes content/{rel}, which is not committed")
                continue
            with open(made, "rb") as a, open(committed, "rb") as b:
                mine, theirs = a.read(), b.read()
            if mine != theirs:
                lines = list(difflib.unified_diff(
                    theirs.decode("utf-8", "replace").splitlines(),
                    mine.decode("utf-8", "replace").splitlines(),
                    f"content/{rel} (committed)", f"content/{rel} (as {script} writes it)",
                    n=2, lineterm=""))
                shown = "\n    ".join(lines[:24]) + ("\n    ..." if len(lines) > 24 else "")
                problems.append(f"{script}: content/{rel} differs from what it writes; edit "
                                f"the script and run it again:\n    {shown}")
    if written == 0:
        problems.append(f"{script}: wrote nothing")
    return problems


def _file(path):
    return path if path.endswith(".json") else path + ".json"


def dumps(doc, indent=1, ascii=True):
    return json.dumps(doc, indent=indent, ensure_ascii=ascii) + "\n"


def write(path, doc, indent=1, ascii=True):
    """Writes doc as the document at resource path `path`."""
    full = os.path.join(_out, _file(path))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(dumps(doc, indent, ascii))


def write_text(path, text):
    """Writes text (laid out by the generator itself) as the document at resource path `path`."""
    full = os.path.join(_out, _file(path))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    """The committed document at resource path `path`."""
    with open(os.path.join(CONTENT, _file(path)), encoding="utf-8") as f:
        return json.load(f)


def patch(path, fn, indent=1, ascii=False):
    """Reads the committed document, lets fn change it in place and writes it."""
    doc = read(path)
    fn(doc)
    write(path, doc, indent, ascii)


def put_child(doc, child):
    """Puts child among doc's children: in the place of the one of its name, or last."""
    kids = doc.setdefault("children", [])
    for i, c in enumerate(kids):
        if c.get("name") == child["name"]:
            kids[i] = child
            return
    kids.append(child)


def find_child(doc, name):
    return next(c for c in doc["children"] if c["name"] == name)


# ---- References ----------------------------------------------------------------------------
def asset(path):
    return {"asset": path}


def ref(path, component=None):
    r = {"ref": path}
    if component is not None:
        r["component"] = component
    return r


# ---- Mesh parts ------------------------------------------------------------------------------
# Fields past the common ones (rotation, scale, radiusTop, submesh...) follow in the order
# given; None leaves one out.
def _part(base, extra):
    base.update((k, v) for k, v in extra.items() if v is not None)
    return base


def box(size, pos, color, **extra):
    return _part({"shape": "box", "size": list(size), "position": list(pos), "color": color}, extra)


def wedge(size, pos, color, **extra):
    return _part({"shape": "wedge", "size": list(size), "position": list(pos), "color": color}, extra)


def cylinder(radius, height, pos, color, segments=8, **extra):
    return _part({"shape": "cylinder", "radius": radius, "height": height, "segments": segments,
                  "position": list(pos), "color": color}, extra)


def sphere(radius, pos, color, segments=8, rings=6, **extra):
    return _part({"shape": "sphere", "radius": radius, "segments": segments, "rings": rings,
                  "position": list(pos), "color": color}, extra)


# ---- Interface nodes (layer 5, the canvas) --------------------------------------------------
def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(0, 0)):
    return {"type": "RectTransform", "fields": {
        "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
        "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def stretch(inset=0):
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-2 * inset, -2 * inset))


def image(color, sprite="White", raycast=False, sliced=False, aspect=False, enabled=True):
    """An Image; `sprite` is a name under Sprites/ or a resource path."""
    f = {"color": color, "raycastTarget": raycast,
         "sprite": asset(sprite if "/" in sprite else "Sprites/" + sprite),
         "type": 1 if sliced else 0}
    if aspect:
        f["preserveAspect"] = True
    c = {"type": "Image", "fields": f}
    if not enabled:
        c["enabled"] = False
    return c


def shadow(dy, color=SHADOW):
    return {"type": "Shadow", "fields": {"effectColor": color, "effectDistance": [0, dy]}}


def text(s, size, color=INK, align=1, bold=True, wrap=False, outline=0, drop=False,
         fit=None):
    """A Text: `outline` is the ink outline's width (0: none), `drop` adds the ink drop
    shadow, `fit` is the smallest size best fit may shrink to (None: no best fit)."""
    f = {"text": s, "fontSize": size, "fontStyle": 1 if bold else 0, "hAlign": align,
         "vAlign": 1, "color": color, "raycastTarget": False, "wordWrap": wrap}
    if outline:
        f.update({"outline": True, "outlineColor": INK, "outlineDistance": outline})
    if drop:
        f.update({"shadow": True, "shadowColor": INK + "99", "shadowOffset": [0, -5]})
    if fit is not None:
        f.update({"bestFit": True, "minSize": fit, "maxSize": size})
    return {"type": "Text", "fields": f}


def obj(name, components, children=(), active=True, rotation=None, scale=None):
    """An interface object; `rotation` turns it about z, `scale` scales it evenly."""
    o = {"name": name, "layer": 5}
    if not active:
        o["active"] = False
    if rotation is not None:
        o["rotation"] = [0, 0, rotation]
    if scale is not None:
        o["scale"] = [scale, scale, scale]
    o["components"] = components
    if children:
        o["children"] = list(children)
    return o


def call(method, target=None):
    return {"type": "ButtonCall", "fields": {"target": target, "method": method}}


def button_parts():
    return {"type": "Button", "fields": {}}


def replay_button(pos, size=(400, 120), color="#8A5CF6"):
    """The REPLAY button of a panel (level complete, game over, pause): a ReplayButton
    shows it while the level has a fling to play again; written here because two
    generators place it."""
    shine = obj("Shine", [rect((0, 1), (1, 1), (0.5, 1), (0, -8), (-30, size[1] * 0.38)),
                          image("#FFFFFF40", "Pill", False, True)])
    label = obj("Label", [rect(size=(size[0] - 24, size[1])),
                          text("REPLAY", 50, "#FFFFFF", 1, outline=3, drop=True, fit=20)])
    return obj("ReplayButton", [rect(pos=pos, size=size), image(color, "Pill", True, True),
                                shadow(-8), button_parts(), {"type": "CanvasGroup", "fields": {}},
                                {"type": "ReplayButton", "fields": {}}], [shine, label])
