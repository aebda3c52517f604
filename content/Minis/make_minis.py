#!/usr/bin/env python3
"""Writes the mini-player templates: one small copy of each character, with its skeleton.

Boss and multiplier levels release small copies of the character (gameManager's
player_ragdolls, one per character id). Each copy is the character's own ragdoll and skin
pieces, read from Characters/Base and Characters/Character-N (their generator is the source
of the look), at a small scale, limp, with the skeleton meshes inside each bone that a dead
copy shows in place of its skin. Run python3 content/Minis/make_minis.py after the
characters change."""
import copy, glob, os, re, sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402

gen.start(__doc__.splitlines()[0])

# How small a copy is beside its character (whose own height scale it keeps).
MINI_SCALE = 0.4
# The bone table's order: entry 0 (the hips) is tested against the room, entry 5 (the
# spine) takes the fling and is what guns aim at.
BONE_TABLE = ["Hips", "LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "Spine1",
              "LeftArm", "LeftForeArm", "Head", "RightArm", "RightForeArm"]


def write(path, doc):
    gen.write(path, doc, indent=2)


def short(name):
    return name.split(":", 1)[1]


def mini_bone(node, paths, path):
    """A copy of a character's ragdoll bone, without its reference point, with the bone's
    skeleton mesh inside (drawn only once the copy is dead)."""
    here = path + "/" + node["name"]
    paths[short(node["name"])] = here
    out = {k: copy.deepcopy(v) for k, v in node.items() if k != "children"}
    out["layer"] = "MiniPlayer"
    kids = []
    for c in node.get("children", []):
        if c["name"] == "refPoint":
            continue
        if c["name"].startswith("mixamorig:"):
            kids.append(mini_bone(c, paths, here))
            continue
        c = copy.deepcopy(c)
        relayer(c)
        kids.append(c)
    kids.append({"name": "skeleton", "layer": "MiniPlayer", "components": [
        {"type": "SkinnedMeshRenderer", "enabled": False, "fields": {
            "mesh": gen.asset("Characters/Meshes/Xray-" + short(node["name"])),
            "materials": [gen.asset("Minis/Materials/skeleton"),
                          gen.asset("Minis/Materials/SkeletonHole")]}}]})
    out["children"] = kids
    return out


def relayer(o):
    o["layer"] = "MiniPlayer"
    for c in o.get("children", []):
        relayer(c)


base = gen.read("Characters/Base")
ragdoll = next(c for c in base["children"] if c["name"] == "Ragdoll")
paths = {}
hips = mini_bone(ragdoll["children"][0], paths, "Ragdoll")

write("Minis/Materials/skeleton", {
    "kind": "Material", "shader": "lit",
    "_note": "A dead copy's bones: the x-ray view's skeleton, solid bone white with an ink rim so it "
             "reads on any floor.",
    "colors": {"_Color": "#F4EEDC", "_OutlineColor": gen.INK}, "floats": {"_Outline": 1.2}})
write("Minis/Materials/SkeletonHole", {
    "kind": "Material", "shader": "unlit", "colors": {"_Color": "#1B1B2A"}})

write("Minis/Base", {
    "name": "MiniPlayer", "layer": "MiniPlayer",
    "_note": "A mini player: a limp small copy of the character (no puppet), flung with it. Written "
             "by make_minis.py from Characters/Base.",
    "scale": [MINI_SCALE] * 3, "rotation": [0, 180, 0],
    "components": [{"type": "MiniRagdollPlayer", "fields": {
        "bons": [gen.ref(paths[b]) for b in BONE_TABLE]}}],
    "children": [{"name": "Ragdoll", "layer": "MiniPlayer", "children": [hips]}]})

ids = sorted(int(re.search(r"(\d+)\.json$", f).group(1))
             for f in glob.glob(os.path.join(gen.CONTENT, "Characters", "Character-*.json")))
for i in ids:
    ch = gen.read("Characters/Character-%d" % i)
    # The character's look is in the overrides of its ragdoll (skin material, head size,
    # body width, hat or hair); its height is the document's scale.
    ov = {k: v for k, v in ch.get("overrides", {}).items() if k.startswith("Ragdoll/")}
    height = ch.get("scale", [1, 1, 1])
    doc = {"base": "Minis/Base", "name": "MiniPlayer", "_note": "Character %d's mini player" % i,
           "overrides": ov}
    if height != [1, 1, 1]:
        doc["scale"] = [round(MINI_SCALE * h, 4) for h in height]
    write("Minis/Mini-%d" % i, doc)
print("ok")

# ---- The multiplier gate --------------------------------------------------------------------
# A glowing frame the character flies through; the trigger inside it is the gate's. Its
# label ("x20") is a world-space canvas in front of it, drawn under the interface.
GATE_W, GATE_H, BAR = 2.4, 1.3, 0.16
GOLD, RIM = "#FFC93C", "#FF8A00"
write("Minis/Meshes/GateFrame", {"kind": "Mesh", "parts": [
    gen.box([BAR, GATE_H + BAR, BAR * 1.4], [-GATE_W / 2, 0, 0], GOLD),
    gen.box([BAR, GATE_H + BAR, BAR * 1.4], [GATE_W / 2, 0, 0], GOLD),
    gen.box([GATE_W + BAR, BAR, BAR * 1.4], [0, GATE_H / 2, 0], GOLD),
    gen.box([GATE_W + BAR, BAR, BAR * 1.4], [0, -GATE_H / 2, 0], GOLD),
] + [gen.sphere(BAR * 0.9, [x * GATE_W / 2, y * GATE_H / 2, 0], RIM)
     for x in (-1, 1) for y in (-1, 1)]})
write("Minis/Meshes/GatePane", {"kind": "Mesh", "parts": [
    gen.box([GATE_W - BAR, GATE_H - BAR, 0.04], [0, 0, 0], "#FFFFFF")]})
write("Minis/Materials/GateFrame", {
    "kind": "Material", "shader": "lit",
    "colors": {"_Color": "#FFFFFF", "_EmissionColor": "#5A3A00", "_OutlineColor": gen.INK},
    "floats": {"_Outline": 1.2}})
write("Minis/Materials/GatePane", {
    "kind": "Material", "shader": "transparent", "colors": {"_Color": "#3CE0FF55"}})
LABEL_PX = 100  # canvas units per world unit
write("Minis/Gate", {
    "name": "BossMultiplier",
    "_note": "A multiplier gate: flying the character through it releases `multiplier` mini players, "
             "once. Written by make_minis.py.",
    "components": [
        {"type": "BossMultiplier", "fields": {
            "multiplierText": gen.ref("Label/Text", "Text"), "multiplier": 20}},
        {"type": "BoxCollider", "fields": {"isTrigger": True,
                                            "size": [GATE_W - BAR, GATE_H - BAR, 3.0]}},
    ],
    "children": [
        {"name": "Frame", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": gen.asset("Minis/Meshes/GateFrame"),
            "materials": [gen.asset("Minis/Materials/GateFrame")]}}]},
        {"name": "Pane", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": gen.asset("Minis/Meshes/GatePane"),
            "materials": [gen.asset("Minis/Materials/GatePane")]}}]},
        {"name": "Label", "layer": 5, "position": [0, 0, -0.3], "rotation": [0, 0, 0],
         "scale": [1.0 / LABEL_PX] * 3,
         "components": [
             {"type": "Canvas", "fields": {"renderMode": 1, "sortOrder": -100}},
             gen.rect(size=(GATE_W * LABEL_PX, GATE_H * LABEL_PX))],
         "children": [gen.obj("Text", [gen.stretch(), gen.text("x20", 90, "#FFFFFF", outline=5,
                                                               drop=True)])]},
    ]})
print("gate ok")

# ---- The counter's icon -------------------------------------------------------------------
# The HUD's mini-player counter shows the character's small portrait over its round
# ground; the level sets the character played (gameManager's player_sprite_list), this is
# the first one's until then.


def with_portrait(doc):
    def child(o, name):
        return next(c for c in o["children"] if c.get("name") == name)
    icon = child(child(child(doc, "MiniPlayerPanel"), "MiniBox"), "Icon")
    gen.put_child(icon, gen.obj("Portrait", [
        gen.rect(size=(66, 66)), gen.image("#FFFFFF", "Characters/Portraits/Portrait-0", aspect=True)]))


gen.patch("UI/GamePlayScreen", with_portrait)
