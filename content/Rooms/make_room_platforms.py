#!/usr/bin/env python3
"""Writes the platforms and the anti-stuck volumes into the rooms of Levels/Level-*.json.

The level templates are laid out by hand; this script owns only its parts of them and puts
them back in place each run (the room's pieces and the obstacle layouts stay as they are):

- every ledge, platform and stage of a room carries a PlateformScript: from level 2 a gem
  above it, a limp body lying on it stood up again, a spot for an enemy. A platform with an
  obstacle standing on its top takes no enemy (it would stand in the blades).
- the side walls and the pieces standing in the room (the platforms, ramps and pillars)
  hold "antiStuck" triggers a little inside their faces (PlateformTriggerScript): a body
  found inside is thrown out along the piece's way out, from a side wall towards the room,
  from a ramp or a pillar along its top face's normal. A platform hangs in the room and is reached from above and
  from below: its upper half throws out upwards, its lower half ("antiStuck-Below")
  downwards, so a body flung into its underside leaves the way it came rather than
  through the platform. The back wall, the front pane, the floor and the ceiling hold
  none: a stuck body switches its whole piece off until it has left, and with the floor
  off everything lying in the room would fall out of it (a body driven through them is
  the stuck watchdog's to bring back).

Edit the tables here and run it (python3 content/Rooms/make_room_platforms.py) rather than
editing what it writes in the level templates.
"""
import glob
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402

gen.start(__doc__.splitlines()[0])

# Metres between the trigger and each face of its piece across the play plane: a body
# resting on or against the piece never reaches it, one driven this far in is stuck.
INSET = 0.12
# The trigger spans this share of the piece's depth (z): the play happens near z = 0.
DEPTH_SHARE = 0.9
TRIGGER = "antiStuck"
TRIGGER_BELOW = "antiStuck-Below"
# Pieces of the room by name: platforms (a PlateformScript and a trigger pushing up through
# the top face) and the rest that only hold a trigger.
PLATFORM_PREFIXES = ("ledge-", "platform-", "stage-", "bar-")
SOLID_PREFIXES = ("ramp-", "pillar")
# An obstacle whose position lies within this of a platform's top face (above it, or sunk
# into it) and over its width stands on it.
ON_TOP_BELOW, ON_TOP_ABOVE, ON_TOP_SIDE = 0.3, 0.7, 0.15


def r4(v):
    return [round(x, 4) + 0.0 for x in v]  # never -0.0


def trigger(piece_size, way_out, name=TRIGGER, half=0):
    """An anti-stuck child of a unit box scaled to piece_size (its local scale): the
    piece's inside less INSET from each face, or with half = 1 (-1) its upper (lower) half."""
    share = [max(0.05, (s - 2 * INSET) / s) for s in piece_size[:2]] + [DEPTH_SHARE]
    node = {"name": name, "layer": "Ignore Raycast"}
    if half:
        share[1] *= 0.5
        node["position"] = r4([0, half * share[1] * 0.5, 0])
    node["scale"] = r4(share)
    node["components"] = [
        {"type": "BoxCollider", "fields": {"isTrigger": True}},
        {"type": "PlateformTriggerScript", "fields": {"forceDirection": r4(way_out)}},
    ]
    return node


def up_of(piece):
    """The world direction of a piece's top face (pieces turn about z only)."""
    angle = math.radians((piece.get("rotation") or [0, 0, 0])[2])
    return [-math.sin(angle), math.cos(angle), 0.0]


def top_of(piece):
    pos, size = piece["position"], piece["scale"]
    up = up_of(piece)
    return [pos[i] + up[i] * size[1] * 0.5 for i in range(3)]


def obstacles_of(level):
    """World positions of the obstacles of a level's layout (a layout sits at the origin)."""
    layout = next((c.get("template") for c in level["children"] if c.get("name") == "obstacles"),
                  None)
    if layout is None:
        return []
    out = []

    def walk(node, origin):
        at = [origin[i] + (node.get("position") or [0, 0, 0])[i] for i in range(3)]
        if "template" in node and node is not doc:
            out.append(at)
        for child in node.get("children", []):
            walk(child, at)

    doc = gen.read(layout)
    walk(doc, [0, 0, 0])
    return out


def carries_obstacle(piece, obstacles):
    top = top_of(piece)
    half = piece["scale"][0] * 0.5 + ON_TOP_SIDE
    return any(abs(o[0] - top[0]) <= half and top[1] - ON_TOP_BELOW <= o[1] <= top[1] + ON_TOP_ABOVE
               for o in obstacles)


def set_trigger(node, way_out, size, both_halves=False):
    kids = [c for c in node.pop("children", []) if c.get("name") not in (TRIGGER, TRIGGER_BELOW)]
    if both_halves:
        kids.append(trigger(size, way_out, TRIGGER, 1))
        kids.append(trigger(size, [-x for x in way_out], TRIGGER_BELOW, -1))
    else:
        kids.append(trigger(size, way_out))
    node["children"] = kids  # last, after the components


def set_platform(piece, takes_enemy):
    comps = [c for c in piece.get("components", []) if c.get("type") != "PlateformScript"]
    script = {"type": "PlateformScript"}
    if not takes_enemy:
        script["fields"] = {"isSpawnEnemyChar": False}
    comps.append(script)
    kids = piece.pop("children", None)
    piece["components"] = comps
    if kids is not None:
        piece["children"] = kids


def strip(node):
    """Takes out what an earlier run put in, wherever it was."""
    if "components" in node:
        node["components"] = [c for c in node["components"] if c.get("type") != "PlateformScript"]
        if not node["components"]:
            del node["components"]
    if "children" in node:
        node["children"] = [c for c in node["children"]
                            if c.get("name") not in (TRIGGER, TRIGGER_BELOW)]
        for child in node["children"]:
            strip(child)
        if not node["children"]:
            del node["children"]


def block(room, name):
    """The solid block of a side wall's group."""
    group = next((c for c in room["children"] if c.get("name") == name), None)
    if group is None:
        return None
    return next((c for c in group.get("children", []) if c.get("name") == "block"), None)


def patch_level(level):
    room = next(c for c in level["children"] if c.get("name") == "room")
    strip(room)
    obstacles = obstacles_of(level)
    for name, way_out in (("wall-Left", [1, 0, 0]), ("wall-right", [-1, 0, 0])):
        b = block(room, name)
        if b is not None:
            set_trigger(b, way_out, b["scale"])
    for piece in room["children"]:
        name = piece.get("name", "")
        platform = name.startswith(PLATFORM_PREFIXES)
        if not platform and not name.startswith(SOLID_PREFIXES):
            continue
        set_trigger(piece, up_of(piece), piece["scale"], both_halves=platform)
        if platform:
            set_platform(piece, not carries_obstacle(piece, obstacles))


# ---- Writing the level templates in their own layout ------------------------------------------
# A value goes on one line when it fits within WIDTH columns there, else one member a line.
WIDTH = 96


def one_line(v):
    return json.dumps(v, ensure_ascii=False)


def layout(v, indent, taken):
    s = one_line(v)
    if not isinstance(v, (dict, list)) or not v or len(indent) + taken + len(s) <= WIDTH:
        return s
    inner = indent + "  "
    if isinstance(v, dict):
        items = [inner + one_line(k) + ": " + layout(x, inner, len(one_line(k)) + 3)
                 for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    return "[\n" + ",\n".join(inner + layout(x, inner, 1) for x in v) + "\n" + indent + "]"


for path in sorted(glob.glob(os.path.join(gen.CONTENT, "Levels", "Level-*.json"))):
    resource = os.path.relpath(path, gen.CONTENT)[:-len(".json")]
    doc = gen.read(resource)
    patch_level(doc)
    gen.write_text(resource, layout(doc, "", 0) + "\n")
