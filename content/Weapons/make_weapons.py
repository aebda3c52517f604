#!/usr/bin/env python3
"""Writes the weapon content: the catalogue of weapon definitions (Catalogue.json, which
the game scene's gameManager reads), each weapon's low-poly mesh, its picture, its
template, the bullet and muzzle flash, the weapon panel (UI/WeaponPanel.json) and the
announcement panel (UI/WeaponUnlockPanel.json). The catalogue below is the one list of
weapons; the scene's panel entries are printed with --scene-fields. Edit this script and
run it again rather than editing the JSON by hand.

Guns and the flame thrower point their barrel along +z (the weapon turns that axis
toward its target), melee
weapons stand along +y with the grip at the origin, knives point along +x (they turn
about z toward the ragdoll).
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import image, obj, rect, shadow  # noqa: E402

# id order is the weapon id. The kind decides what selecting it does: a gun, a flame
# thrower or a melee weapon is placed beside the player, a grenade, nuke, molotov or knife
# arms the tap that throws it.
CATALOGUE = [
    # key, shown name, kind, price, unlock level
    ("Pistol", "Pistol", "gun", 60, 1),
    ("Bat", "Bat", "melee", 80, 2),
    ("Shotgun", "Shotgun", "gun", 150, 5),
    ("Axe", "Axe", "melee", 120, 8),
    ("Grenade", "Grenade", "grenade", 100, 11),
    ("Nuke", "Nuke", "nuke", 400, 30),
    ("Molotov", "Molotov", "molotov", 150, 18),
    ("Knives", "Knives", "knife", 40, 3),
    ("Hammer", "Hammer", "melee", 150, 14),
    ("MachineGun", "Machine Gun", "gun", 250, 22),
    ("Katana", "Katana", "melee", 200, 26),
    ("Minigun", "Minigun", "gun", 350, 35),
    ("FlameThrower", "Flame Thrower", "flame", 380, 20),
]

INK = "#2B1B4A"
PURPLE = "#8A5CF6"
CARD = "#FFF6E8"
GREEN = "#3CCB6A"
ORANGE = "#FF8A2B"
GOLD = "#FFC83D"
SHADOW = "#2B1B4A66"

STEEL = "#8C96A8"
DARK = "#3A3F4B"
GUNMETAL = "#4B5160"
WOOD = "#A8683A"
LIGHTWOOD = "#D9A066"
BLACK = "#23252B"


# ---- Mesh parts -------------------------------------------------------------------------

def box(size, pos, color, rot=None):
    return gen.box(size, pos, color, rotation=list(rot) if rot else None)


def cyl(radius, height, pos, color, rot=None, segments=8, top=None):
    return gen.cylinder(radius, height, pos, color, segments, radiusTop=top,
                        rotation=list(rot) if rot else None)


def sphere(radius, pos, color, scale=None, segments=8, rings=6):
    return gen.sphere(radius, pos, color, segments, rings, scale=list(scale) if scale else None)


def wedge(size, pos, color, rot=None):
    return gen.wedge(size, pos, color, rotation=list(rot) if rot else None)


Z = (90, 0, 0)  # a cylinder (along y) turned to lie along z
X = (0, 0, 90)  # ... along x

MESHES = {
    "Pistol": [
        box((0.12, 0.13, 0.46), (0, 0.06, 0.04), GUNMETAL),
        box((0.125, 0.03, 0.4), (0, 0.135, 0.02), DARK),
        cyl(0.035, 0.12, (0, 0.05, 0.31), BLACK, Z),
        box((0.1, 0.3, 0.14), (0, -0.14, -0.12), DARK, (-14, 0, 0)),
        box((0.104, 0.22, 0.1), (0, -0.14, -0.13), WOOD, (-14, 0, 0)),
        box((0.03, 0.03, 0.14), (0, -0.05, 0.02), DARK),
        box((0.03, 0.08, 0.03), (0, -0.03, -0.03), BLACK),
        box((0.03, 0.04, 0.03), (0, 0.15, 0.22), BLACK),
    ],
    "Shotgun": [
        cyl(0.04, 0.9, (0, 0.07, 0.42), GUNMETAL, Z),
        cyl(0.036, 0.7, (0, 0.0, 0.33), DARK, Z),
        box((0.12, 0.16, 0.34), (0, 0.03, -0.1), GUNMETAL),
        box((0.13, 0.1, 0.22), (0, 0.0, 0.32), LIGHTWOOD),
        box((0.1, 0.16, 0.42), (0, -0.07, -0.42), WOOD, (-12, 0, 0)),
        box((0.11, 0.2, 0.06), (0, -0.12, -0.62), DARK, (-12, 0, 0)),
        box((0.03, 0.08, 0.03), (0, -0.08, -0.1), BLACK),
    ],
    "MachineGun": [
        box((0.14, 0.18, 0.56), (0, 0.05, 0.0), GUNMETAL),
        box((0.1, 0.05, 0.44), (0, 0.16, 0.0), DARK),
        cyl(0.05, 0.36, (0, 0.05, 0.44), DARK, Z),
        cyl(0.028, 0.22, (0, 0.05, 0.7), BLACK, Z),
        box((0.09, 0.3, 0.12), (0, -0.2, 0.08), BLACK, (12, 0, 0)),
        box((0.1, 0.24, 0.11), (0, -0.15, -0.18), DARK, (-16, 0, 0)),
        box((0.1, 0.14, 0.32), (0, 0.0, -0.42), GUNMETAL),
        box((0.11, 0.22, 0.06), (0, -0.03, -0.58), DARK),
        box((0.03, 0.06, 0.03), (0, 0.2, 0.24), BLACK),
    ],
    "Minigun": [
        box((0.24, 0.24, 0.44), (0, 0.0, -0.14), GUNMETAL),
        cyl(0.16, 0.06, (0, 0.0, 0.14), DARK, Z, 10),
        cyl(0.16, 0.06, (0, 0.0, 0.6), DARK, Z, 10),
        cyl(0.035, 0.62, (0.09, 0.0, 0.42), STEEL, Z, 6),
        cyl(0.035, 0.62, (-0.09, 0.0, 0.42), STEEL, Z, 6),
        cyl(0.035, 0.62, (0.045, 0.08, 0.42), STEEL, Z, 6),
        cyl(0.035, 0.62, (-0.045, 0.08, 0.42), STEEL, Z, 6),
        cyl(0.035, 0.62, (0.045, -0.08, 0.42), STEEL, Z, 6),
        cyl(0.035, 0.62, (-0.045, -0.08, 0.42), STEEL, Z, 6),
        box((0.08, 0.26, 0.08), (0, -0.22, -0.16), BLACK),
        box((0.08, 0.08, 0.3), (0, 0.18, -0.12), ORANGE),
        box((0.3, 0.14, 0.16), (0, -0.08, -0.34), "#D8423A"),
    ],
    "Bat": [
        cyl(0.035, 0.36, (0, 0.18, 0), DARK, None, 8),
        cyl(0.05, 0.03, (0, 0.0, 0), DARK, None, 8),
        cyl(0.04, 0.5, (0, 0.61, 0), LIGHTWOOD, None, 8, top=0.075),
        cyl(0.075, 0.3, (0, 1.0, 0), LIGHTWOOD, None, 8),
        sphere(0.075, (0, 1.15, 0), LIGHTWOOD, (1, 0.5, 1)),
        cyl(0.077, 0.03, (0, 0.85, 0), "#D8423A", None, 8),
    ],
    "Axe": [
        box((0.07, 1.05, 0.07), (0, 0.52, 0), WOOD),
        box((0.08, 0.22, 0.08), (0, 0.12, 0), DARK),
        box((0.3, 0.2, 0.05), (0.16, 0.95, 0), STEEL),
        wedge((0.14, 0.34, 0.05), (0.36, 0.95, 0), "#C9D1DE", (0, 0, -90)),
        box((0.12, 0.14, 0.09), (-0.06, 0.95, 0), DARK),
    ],
    "Hammer": [
        box((0.07, 0.95, 0.07), (0, 0.47, 0), WOOD),
        box((0.09, 0.24, 0.09), (0, 0.12, 0), "#D8423A"),
        box((0.44, 0.18, 0.18), (0.04, 0.98, 0), DARK),
        box((0.06, 0.22, 0.22), (0.27, 0.98, 0), STEEL),
        wedge((0.18, 0.16, 0.16), (-0.26, 1.0, 0), STEEL, (0, 0, 90)),
    ],
    "Katana": [
        box((0.05, 0.32, 0.05), (0, 0.16, 0), BLACK),
        box((0.055, 0.04, 0.055), (0, 0.08, 0), GOLD),
        box((0.055, 0.04, 0.055), (0, 0.24, 0), GOLD),
        cyl(0.08, 0.03, (0, 0.34, 0), GOLD, None, 8),
        box((0.06, 0.9, 0.015), (0, 0.8, 0), "#DDE4EE"),
        box((0.015, 0.9, 0.018), (0.026, 0.8, 0), STEEL),
        wedge((0.06, 0.12, 0.015), (0, 1.31, 0), "#DDE4EE"),
    ],
    "Grenade": [
        sphere(0.16, (0, 0, 0), "#4E7A3A", (1, 1.2, 1)),
        box((0.22, 0.03, 0.03), (0, 0.0, -0.14), "#3B5E2B"),
        box((0.03, 0.3, 0.03), (0, 0.0, -0.14), "#3B5E2B"),
        cyl(0.06, 0.08, (0, 0.21, 0), DARK, None, 8),
        box((0.05, 0.22, 0.04), (0.07, 0.14, 0), STEEL, (0, 0, -20)),
        cyl(0.045, 0.012, (-0.08, 0.24, 0), GOLD, X, 10),
    ],
    "Nuke": [
        cyl(0.2, 0.5, (0, 0.05, 0), "#E8D44D", None, 10),
        cyl(0.03, 0.26, (0, -0.33, 0), "#E8D44D", None, 10, top=0.2),
        sphere(0.2, (0, 0.3, 0), "#E8D44D", (1, 0.8, 1), 10),
        cyl(0.205, 0.06, (0, 0.05, 0), BLACK, None, 10),
        box((0.5, 0.22, 0.03), (0, 0.5, 0), DARK),
        box((0.03, 0.22, 0.5), (0, 0.5, 0), DARK),
        sphere(0.08, (0, 0.05, -0.19), "#D8423A", (1, 1, 0.3)),
    ],
    "Molotov": [
        cyl(0.1, 0.28, (0, 0, 0), "#4FA36B", None, 8),
        cyl(0.1, 0.06, (0, 0.17, 0), "#4FA36B", None, 8, top=0.04),
        cyl(0.04, 0.14, (0, 0.26, 0), "#4FA36B", None, 8),
        box((0.1, 0.12, 0.1), (0, 0.36, 0), "#F2E6D0", (0, 0, 12)),
        box((0.06, 0.14, 0.06), (0.03, 0.47, 0), ORANGE, (0, 0, -20)),
        box((0.16, 0.12, 0.01), (0, -0.02, -0.1), "#F2E6D0"),
    ],
    "Knives": [
        box((0.3, 0.06, 0.012), (0.15, 0, 0), "#DDE4EE"),
        wedge((0.06, 0.1, 0.012), (0.33, 0, 0), "#DDE4EE", (0, 0, -90)),
        box((0.03, 0.12, 0.03), (-0.01, 0, 0), GOLD),
        box((0.16, 0.045, 0.035), (-0.1, 0, 0), "#D8423A"),
        cyl(0.025, 0.02, (-0.19, 0, 0), GOLD, X),
    ],
    "FlameThrower": [
        cyl(0.12, 0.46, (0, -0.05, -0.12), "#D8423A", Z, 10),
        sphere(0.12, (0, -0.05, -0.35), "#D8423A", (1, 1, 0.45), 10),
        cyl(0.125, 0.035, (0, -0.05, 0.05), DARK, Z, 10),
        cyl(0.125, 0.035, (0, -0.05, -0.29), DARK, Z, 10),
        box((0.1, 0.09, 0.56), (0, 0.12, 0.18), GUNMETAL),
        cyl(0.04, 0.5, (0, 0.12, 0.68), STEEL, Z, 8),
        cyl(0.05, 0.12, (0, 0.12, 0.96), DARK, Z, 8, top=0.075),
        box((0.035, 0.05, 0.05), (0, 0.19, 0.92), ORANGE),
        box((0.07, 0.24, 0.09), (0, -0.06, 0.42), BLACK, (16, 0, 0)),
        box((0.08, 0.22, 0.1), (0, 0.0, -0.02), DARK, (-12, 0, 0)),
        cyl(0.022, 0.36, (0.09, 0.03, 0.24), BLACK, Z, 6),
    ],
    "Bullet": [
        cyl(0.045, 0.18, (0, 0, 0), GOLD, Z, 6),
        cyl(0.012, 0.07, (0, 0, 0.125), "#FFB020", Z, 6, top=0.045),
    ],
}

PICTURE_ROTATION = {"gun": [0, 90, 0], "flame": [0, 90, 0], "melee": [0, 0, -40], "knife": [0, 0, 35],
                    "grenade": [0, -25, 0], "nuke": [0, 0, -30], "molotov": [0, -20, -15]}

# Held weapons wait here under the weapon parent (mirrored in x when the player stands
# right of the middle); thrown ones are thrown in the plane of z = 0.
GUN_PLACE = [1.8, -0.4, 0]
# The thrown explosives are the explosives content's own templates.
EXPLOSIVES = {"Grenade": "Explosives/Grenade", "Nuke": "Explosives/Nuke",
              "Molotov": "Explosives/Molotov"}
MELEE_PLACE = [1.8, -1.0, 0]
# Weapons never announced when their level comes nor shown on the progress strip.
UNANNOUNCED = {"Knives"}


def write(path, doc):
    gen.write("Weapons/" + path, doc)


def mesh_renderer(key):
    return {"type": "MeshRenderer", "fields": {
        "mesh": {"asset": f"Weapons/Meshes/{key}"},
        "materials": [{"asset": "Weapons/Materials/Weapon"}]}}


def bounds(key):
    lo, hi = [1e9] * 3, [-1e9] * 3
    for p in MESHES[key]:
        pos = p["position"]
        if p["shape"] in ("box", "wedge"):
            half = [s / 2 for s in p["size"]]
        elif p["shape"] == "sphere":
            sc = p.get("scale", [1, 1, 1])
            half = [p["radius"] * s for s in sc]
        else:
            r, h = max(p["radius"], p.get("radiusTop", 0)), p["height"] / 2
            rot = p.get("rotation")
            half = [r, h, r] if not rot else ([r, r, h] if rot == list(Z) else [h, r, r])
        for a in range(3):
            lo[a] = min(lo[a], pos[a] - half[a])
            hi[a] = max(hi[a], pos[a] + half[a])
    centre = [round((lo[a] + hi[a]) / 2, 3) for a in range(3)]
    size = [round(hi[a] - lo[a], 3) for a in range(3)]
    return centre, size


def box_collider(key, trigger=False):
    centre, size = bounds(key)
    return {"type": "BoxCollider", "fields": {"center": centre, "size": size,
                                              "isTrigger": trigger}}


def gun_template(key, name, fire_time, muzzle_z, pellets=1, spread=0):
    return {
        "_note": f"{name}: a held gun; the next touch grabs it and it fires until the "
                 "finger lifts (written by make_weapons.py).",
        "name": key, "position": GUN_PLACE, "scale": [1.5, 1.5, 1.5],
        "components": [box_collider(key), {"type": "Guns", "fields": {
            "bulletTemplate": {"asset": f"Weapons/Ammo/{key}"},
            "fireEffect": {"ref": "muzzle/flash", "component": "ParticleSystem"},
            "bulleteFireTime": fire_time,
            "bulleteDirection": [{"ref": "rear"}, {"ref": "muzzle"}],
            "xClamp": [-3.6, 3.6], "yClamp": [-2.6, 7.5],
            "bulletsPerShot": pellets, "spreadAngle": spread}}],
        "children": [
            {"name": "model", "components": [mesh_renderer(key)]},
            {"name": "rear", "position": [0, 0.05, muzzle_z - 0.4]},
            {"name": "muzzle", "position": [0, 0.05, muzzle_z],
             "children": [{"template": "Weapons/MuzzleFlash", "name": "flash"}]},
        ],
    }


def melee_template(key, name, cooldown):
    centre, size = bounds(key)
    return {
        "_note": f"{name}: a melee weapon; the next touch grabs it by its grip and the "
                 "finger swings it (written by make_weapons.py).",
        "name": key, "position": MELEE_PLACE, "rotation": [0, 0, -70],
        "components": [
            {"type": "Rigidbody", "fields": {"mass": 2.0, "drag": 0.2, "angularDrag": 0.5,
                                             "collisionDetection": 1}},
            box_collider(key),
            {"type": "pickWeapone", "fields": {"pickPoint": {"ref": "pickPoint"},
                                               "isPickFromPoint": True,
                                               "boneHitCooldown": cooldown}},
        ],
        "children": [
            {"name": "model", "components": [mesh_renderer(key)]},
            # The grip: a light body of its own, jointed to the weapon, that the bone
            # dragger holds; the weapon swings from it.
            {"name": "pickPoint", "position": [0, 0.15, 0], "components": [
                {"type": "Rigidbody", "fields": {"mass": 0.4, "drag": 0.5,
                                                 "collisionDetection": 1}},
                {"type": "ConfigurableJoint", "fields": {
                    "connectedBody": {"ref": ".", "component": "Rigidbody"},
                    # Fixed anchors: the grip moves before the joint is built again (at
                    # the grab), and the weapon must come to it rather than hang off.
                    "autoConfigureConnectedAnchor": False,
                    "anchor": [0, 0, 0], "connectedAnchor": [0, 0.15, 0],
                    "xMotion": 0, "yMotion": 0, "zMotion": 0}}]},
            {"name": "trail", "position": [0, round(size[1] * 0.9, 2), 0],
             "components": [{"type": "TrailRenderer", "fields": {
                 "time": 0.25, "startWidth": 0.25, "endWidth": 0.0,
                 "startColor": "#FFFFFFB0", "endColor": "#FFFFFF00", "emitting": False}}]},
        ],
    }


def thrown_template(key, name, kind, cooldown=None):
    centre, size = bounds(key)
    note = {"grenade": "explodes 0.5 s after landing once explosives exist; until then it "
                       "lands and lies still",
            "nuke": "dropped from above the screen; explodes on landing once explosives "
                    "exist; until then it lands and lies still",
            "molotov": "bursts into fire once explosives exist; until then it lands and "
                       "lies still",
            "knife": "a throwing knife: sticks into what it hits"}[kind]
    comps = [
        {"type": "Rigidbody", "fields": {"mass": 1.0 if kind != "nuke" else 3.0,
                                         "drag": 0.05, "angularDrag": 0.3,
                                         "collisionDetection": 1}},
        box_collider(key),
    ]
    if kind == "knife":
        comps[0]["fields"]["mass"] = 0.5
        comps.append({"type": "BulleteAndKnife", "fields": {"isKnife": True,
                                                            "boneHitCooldown": cooldown}})
    return {"_note": f"{name}: thrown at the ragdoll by a tap; {note} (written by "
                     "make_weapons.py).",
            "name": key, "position": [0, 0, 0], "components": comps,
            **({"layer": "Projectile"} if kind == "knife" else {}),
            "children": [{"name": "model", "components": [mesh_renderer(key)]}]}


def muzzle_flash():
    return {
        "_note": "The flash at a gun's muzzle, played at every shot (written by "
                 "make_weapons.py).",
        "name": "MuzzleFlash",
        "components": [{"type": "ParticleSystem", "fields": {
            "duration": 0.05, "looping": False, "playOnAwake": False,
            "startLifetimeMin": 0.04, "startLifetimeMax": 0.09,
            "startSpeedMin": 0.5, "startSpeedMax": 2.5,
            "startSizeMin": 0.12, "startSizeMax": 0.28,
            "startColorMin": "#FFE27A", "startColorMax": "#FFFFFF",
            "simulationSpace": 1, "rateOverTime": 160,
            "shapeType": 1, "shapeRadius": 0.04,
            "colorStart": "#FFFFFFFF", "colorEnd": "#FF8A2B00",
            "sizeStart": 1, "sizeEnd": 0.4, "maxParticles": 24,
            "material": {"asset": "Effects/Materials/ObstacleSpark"}}}],
    }


# The flame thrower's nozzle, the point ahead of it that gives the flame its direction,
# and the flame's reach, in the weapon's own units (it is drawn at 1.5 times that).
NOZZLE = [0, 0.12, 1.04]
FLAME_AHEAD = [0, 0.12, 1.54]
FLAME_REACH = 2.2


def flame_template():
    return {
        "_note": "Flame Thrower: a held weapon; the next touch grabs it and it flames at the "
                 "body until the finger lifts (written by make_weapons.py).",
        "name": "FlameThrower", "position": GUN_PLACE, "scale": [1.5, 1.5, 1.5],
        "components": [
            {"type": "FlameThrower", "fields": {
                "fireEffect": gen.ref("nozzle/flame", "ParticleSystem"),
                "flameCollider": gen.ref("reach", "CapsuleCollider"),
                "flameDirection": [gen.ref("nozzle"), gen.ref("ahead")],
                "flameSound": gen.ref(".", "AudioSource"),
                "igniteClip": gen.asset("Sounds/FlameIgnite"),
                "xClamp": [-3.6, 3.6], "yClamp": [-2.6, 7.5], "glowBoost": 0.35}},
            {"type": "AudioSource", "fields": {"clip": gen.asset("Sounds/FlameRoar"),
                                               "loop": True, "playOnAwake": False,
                                               "volume": 0.7}},
        ],
        "children": [
            {"name": "model", "components": [mesh_renderer("FlameThrower")]},
            {"name": "nozzle", "position": NOZZLE,
             "children": [{"template": "Weapons/FlameJet", "name": "flame"}]},
            {"name": "ahead", "position": FLAME_AHEAD},
            # What the flame reaches, switched on while it burns. A trigger: fire pushes
            # nothing.
            {"name": "reach", "position": [0, NOZZLE[1], NOZZLE[2] + FLAME_REACH / 2],
             "components": [{"type": "CapsuleCollider", "enabled": False, "fields": {
                 "isTrigger": True, "radius": 0.3, "height": FLAME_REACH, "direction": 2}}]},
        ],
    }


def jet(name, material, **f):
    fields = {"duration": 1, "looping": True, "playOnAwake": False, "simulationSpace": 1,
              "shapeType": 2, "shapeRadius": 0.04, "material": gen.asset(material)}
    fields.update(f)
    return {"name": name, "components": [{"type": "ParticleSystem", "fields": fields}]}


def flame_jet():
    """The flame: a cone of fire puffs along +z that swell, redden and fade as they go,
    over a bright yellow heart at the nozzle, with sparks falling off it, a soft glow round
    the nozzle and a thin smoke off its end. The fire is alpha blended, so it stays orange
    on the room's light walls (added light would wash out to white there); only the heart
    and the sparks add light. The weapon plays every emitter in it while the finger is
    down."""
    add, alpha = "Effects/Materials/BlastFire", "Effects/Materials/ObstacleFlame"
    # About 4 units of flame: puffs at 9 to 11 units a second, slowed by the air, for
    # half a second.
    flame = jet("FlameJet", alpha, startLifetimeMin=0.42, startLifetimeMax=0.58,
                startSpeedMin=9.0, startSpeedMax=11.0, startSizeMin=0.22, startSizeMax=0.34,
                startColorMin="#FFC23A", startColorMax="#FF6A14", gravityModifier=-0.25,
                rateOverTime=220, maxParticles=140, shapeAngle=7, colorStart="#FFFFFFF0",
                colorEnd="#A0100000", sizeStart=0.8, sizeEnd=3.8, drag=1.2)
    flame["_note"] = ("The flame thrower's flame; its children are its heart, sparks, glow and "
                      "smoke (written by make_weapons.py).")
    flame["children"] = [
        jet("heart", alpha, startLifetimeMin=0.08, startLifetimeMax=0.14, startSpeedMin=5.5,
            startSpeedMax=6.5, startSizeMin=0.16, startSizeMax=0.22, startColorMin="#FFF6B0",
            startColorMax="#FFE060", rateOverTime=120, maxParticles=20, shapeAngle=3,
            colorStart="#FFFFFFFF", colorEnd="#FF9A2000", sizeStart=0.8, sizeEnd=2.2),
        jet("sparks", add, startLifetimeMin=0.35, startLifetimeMax=0.6, startSpeedMin=5.0,
            startSpeedMax=8.5, startSizeMin=0.03, startSizeMax=0.06, startColorMin="#FFE27A",
            startColorMax="#FF6A10", gravityModifier=0.5, rateOverTime=35, maxParticles=24,
            shapeAngle=14, colorStart="#FFFFFFFF", colorEnd="#FF401000", sizeEnd=0.4,
            drag=0.8),
        jet("glow", alpha, simulationSpace=0, shapeType=0, startLifetimeMin=0.12,
            startLifetimeMax=0.18, startSpeedMin=0.0, startSpeedMax=0.0, startSizeMin=0.8,
            startSizeMax=1.0, startColorMin="#FF9A3A", startColorMax="#FFB040",
            rateOverTime=30, maxParticles=6, colorStart="#FFFFFF48", colorEnd="#FFFFFF00"),
        jet("smoke", alpha, startLifetimeMin=0.45, startLifetimeMax=0.7, startSpeedMin=4.5,
            startSpeedMax=6.0, startSizeMin=0.2, startSizeMax=0.3, startColorMin="#4A3E38",
            startColorMax="#6A5A50", gravityModifier=-0.6, rateOverTime=22, maxParticles=18,
            shapeAngle=10, colorStart="#FFFFFF30", colorEnd="#FFFFFF00", sizeStart=1.0,
            sizeEnd=4.0, drag=2.4),
    ]
    return flame


def bullet(gun, cooldown):
    return {
        "_note": f"One bullet of the {gun} (written by make_weapons.py).",
        "name": "Bullet",
        # Bullets pass through one another: a shotgun's pellets leave the muzzle touching.
        "layer": "Projectile",
        "components": [
            {"type": "Rigidbody", "fields": {"mass": 0.4, "useGravity": False,
                                             "collisionDetection": 1}},
            {"type": "SphereCollider", "fields": {"radius": 0.05}},
            {"type": "BulleteAndKnife", "fields": {"speed": 10,
                                                   "boneHitCooldown": cooldown}},
        ],
        "children": [
            {"name": "model", "components": [mesh_renderer("Bullet")]},
            {"name": "trail", "components": [{"type": "TrailRenderer", "fields": {
                "time": 0.08, "startWidth": 0.09, "endWidth": 0.0,
                "startColor": "#FFE27AE0", "endColor": "#FF8A2B00"}}]},
        ],
    }


# ---- The weapon panel ----------------------------------------------------------------------

def text(s, size, color=INK, align=1, outline=False):
    return gen.text(s, size, color, align, outline=3 if outline else 0,
                    fit=20 if outline else None)


ENTRY_W, ENTRY_H, GAP = 420, 460, 40
COLUMNS = 2


def entry_row():
    """The row template of the weapon panel: one weapon's card, showing the first weapon
    until a row overrides its picture and name."""
    key, name = CATALOGUE[0][:2]
    children = [
        obj("Frame", [rect((0.5, 1), None, (0.5, 1), (0, -20), (380, 250)),
                      image("#EFE3FF", "Rounded", False, True)]),
        obj("weaponImage", [rect((0.5, 1), None, (0.5, 1), (0, -25), (360, 240)),
                            image("#FFFFFF", f"Weapons/Pictures/{key}", False, False, True)]),
        obj("weaponName", [rect((0.5, 1), None, (0.5, 1), (0, -285), (400, 60)),
                           text(name, 46, INK)]),
        obj("coin", [rect((0, 0), None, (0, 0), (20, 20), (230, 100)),
                     image(GREEN, "Pill", True, True), shadow(-6),
                     {"type": "Button", "fields": {}}], [
            obj("Icon", [rect((0, 0.5), None, (0, 0.5), (18, 0), (60, 60)),
                         image(GOLD, "Circle")]),
            obj("price", [rect((1, 0.5), None, (1, 0.5), (-16, 0), (140, 80)),
                          text("0", 48, "#FFFFFF", 1, True)]),
        ]),
        obj("AdButton", [rect((1, 0), None, (1, 0), (-20, 20), (140, 100)),
                         image(PURPLE, "Pill", True, True), shadow(-6),
                         {"type": "Button", "fields": {}}], [
            obj("Label", [rect(size=(120, 80)), text("AD", 44, "#FFFFFF", 1, True)]),
        ]),
        # A locked entry veils its picture, so the weapon to come shows as a shadow behind
        # the padlock, and lays a solid plate over the name and the buttons: the level to
        # reach is the only text there, with nothing ghosting through it.
        obj("Lock", [rect((0, 0), (1, 1)), image("#2B1B4AD9", "Rounded", True, True)], [
            obj("Shackle", [rect(pos=(0, 125), size=(110, 120)), image(GOLD, "Ring")]),
            obj("Body", [rect(pos=(0, 65), size=(150, 110)), image(GOLD, "Rounded", False, True)]),
            obj("Plate", [rect((0, 0), (1, 0), (0.5, 0), (0, 10), (-20, 180)),
                          image("#3A2766", "Rounded", False, True)]),
            obj("lock-text", [rect(pos=(0, -130), size=(380, 90)),
                              text("LVL 1", 64, "#FFFFFF", 1, True)]),
        ], active=False),
    ]
    return {"_note": "One entry of the weapon panel (UI/WeaponPanel nests one per weapon); "
                     "written by make_weapons.py."} | obj(
        "WeaponEntry", [rect((0.5, 1), None, (0.5, 1), (0, 0), (ENTRY_W, ENTRY_H)),
                        image(CARD, "Rounded", False, True), shadow(-10)], children)


def entry(i, key, name):
    """Entry i of the weapon panel: the row template, placed and showing weapon i; the
    first also holds the hand that points at its price in the first purchase's hint."""
    x = (i % COLUMNS - (COLUMNS - 1) / 2) * (ENTRY_W + GAP)
    y = -(i // COLUMNS) * (ENTRY_H + GAP) - GAP
    row = {"template": "UI/Rows/WeaponEntry", "name": f"Entry-{i}", "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": [x, y]}}},
        "weaponImage": {"components": {"Image": {"sprite": gen.asset(f"Weapons/Pictures/{key}")}}},
        "weaponName": {"components": {"Text": {"text": name}}}}}
    if i == 0:
        row["children"] = [obj("Get", [rect((0, 0), None, (0, 0), (20, 20), (230, 100))], [
            obj("Hand", [rect(pos=(90, -70), size=(120, 120)), image("#FFFFFF", "Circle")], [
                obj("Tap", [rect(size=(120, 120)), text("TAP", 34, INK)]),
            ], active=False),
        ])]
    return row


def weapon_panel():
    rows = (len(CATALOGUE) + COLUMNS - 1) // COLUMNS
    content_h = rows * (ENTRY_H + GAP) + GAP
    entries = [entry(i, key, name) for i, (key, name, *_rest) in enumerate(CATALOGUE)]
    close = obj("Close", [rect((1, 1), None, (0.5, 0.5), (-40, -40), (130, 130)),
                          image("#E8344E", "Circle", True), shadow(-8),
                          {"type": "Button", "fields": {}},
                          {"type": "ButtonCall", "fields": {"target": None,
                                                            "method": "OpenCloseWeaponeMenu"}}], [
        obj("Label", [rect(size=(110, 110)), text("X", 70, "#FFFFFF", 1, True)])])
    header = obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (700, 150)),
                            image(ORANGE, "Pill", False, True), shadow(-8)], [
        obj("Title", [rect(size=(660, 140)), text("WEAPONS", 76, "#FFFFFF", 1, True)])])
    view = obj("View", [rect((0, 0), (1, 1), (0.5, 0.5), (0, -30), (-40, -180)),
                        image("#00000000", raycast=True), {"type": "RectMask", "fields": {}},
                        {"type": "ScrollView", "fields": {
                            "content": {"ref": "Sheet/Card/View/Content",
                                        "component": "RectTransform"}}}], [
        obj("Content", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, content_h))], entries)])
    hint = obj("Hint", [rect((0.5, 0), None, (0.5, 0.5), (0, 40), (800, 60)),
                        text("Drag to see more", 36, "#8A7FA6")])
    card = obj("Card", [rect(pos=(0, -40), size=(1000, 1500)), image(CARD, "Rounded", False, True),
                        shadow(-16)], [view, header, close, hint])
    sheet = obj("Sheet", [rect((0, 0), (1, 1)), image("#1A0F33B3", raycast=True)], [card])
    root = obj("weaponePanel", [rect((0, 0), (1, 1))], [sheet], active=False)
    return {"_note": "The weapon panel: every weapon with its picture, price or lock level; "
                     "written by make_weapons.py."} | root


def unlock_page():
    """The row template of the announcement panel: one weapon's page, showing the first
    weapon until a page overrides its picture and name."""
    key, name = CATALOGUE[0][:2]
    return {"_note": "One page of the announcement panel (UI/WeaponUnlockPanel nests one per "
                     "weapon); written by make_weapons.py."} | obj(
        "WeaponUnlockPage", [rect(size=(900, 900)), image(CARD, "Rounded", True, True),
                             shadow(-16)], [
            obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (700, 150)),
                           image(PURPLE, "Pill", False, True), shadow(-8)], [
                obj("Title", [rect(size=(660, 140)), text("NEW WEAPON!", 68, "#FFFFFF", 1, True)])]),
            obj("Glow", [rect(pos=(0, 60), size=(620, 620)), image("#FFE27A80", "Circle")]),
            obj("Picture", [rect(pos=(0, 60), size=(600, 460)),
                            image("#FFFFFF", f"Weapons/Pictures/{key}", False, False, True)]),
            obj("Name", [rect(pos=(0, -250), size=(800, 100)), text(name, 72, INK)]),
            obj("Ok", [rect((0.5, 0), None, (0.5, 0.5), (0, 20), (420, 140)),
                       image(GREEN, "Pill", True, True), shadow(-10),
                       {"type": "Button", "fields": {}},
                       {"type": "AnnouncementClose", "fields": {}}], [
                obj("Label", [rect(size=(380, 130)), text("NICE!", 64, "#FFFFFF", 1, True)])]),
        ], active=False)


def unlock_panel():
    pages = [{"template": "UI/Rows/WeaponUnlockPage", "name": str(i), "overrides": {
        "Picture": {"components": {"Image": {"sprite": gen.asset(f"Weapons/Pictures/{key}")}}},
        "Name": {"components": {"Text": {"text": name}}}}}
        for i, (key, name, *_rest) in enumerate(CATALOGUE)]
    root = obj("weaponUnlockPanel", [rect((0, 0), (1, 1)), image("#1A0F3399", raycast=True)],
               pages, active=False)
    return {"_note": "Announcement of newly reached weapons: one page per weapon id, named "
                     "by the id; each page's button closes it, and the panel with its last "
                     "page. Written by make_weapons.py."} | root


def picture(key, kind):
    return {"kind": "Sprite", "shape": "mesh", "mesh": f"Weapons/Meshes/{key}",
            "rotation": PICTURE_ROTATION[kind], "width": 320, "height": 220,
            "outline": INK, "outlineWidth": 4}


def catalogue(guns):
    weapons = []
    for key, name, kind, price, level in CATALOGUE:
        w = {"key": key, "name": name, "kind": kind, "price": price, "unlockAt": level,
             "template": EXPLOSIVES.get(key, f"Weapons/{key}"),
             "picture": f"Weapons/Pictures/{key}"}
        if kind == "gun":
            w["fireInterval"] = guns[key][0]
        if key in UNANNOUNCED:
            w["announced"] = False
        weapons.append(w)
    return {"kind": "WeaponCatalogue",
            "_note": "The weapons by id (the list's order): what each is, costs and unlocks at, "
                     "what selecting it places or a tap throws, its picture and a gun's seconds "
                     "between shots. Written by make_weapons.py.",
            "weapons": weapons}


def main():
    args = gen.start(__doc__.splitlines()[0], [
        ("--scene-fields", "print the weapon fields the game scene's gameManager holds")])
    write("Materials/Weapon.json", {
        "kind": "Material", "shader": "lit",
        "colors": {"_Color": "#FFFFFF", "_OutlineColor": "#1B1B2A"},
        "floats": {"_Outline": 0.0}})
    for key, parts in MESHES.items():
        write(f"Meshes/{key}.json", {"kind": "Mesh", "parts": parts})
    # Seconds between shots, the muzzle's depth, the bone-hit cooldown its bullets start,
    # pellets and their spread in degrees.
    #
    # The cooldown is what makes a weapon worth its price. Every live projectile runs it
    # down by the frame time, so what a break costs is projectile-seconds in the air: a
    # bullet on the body lives about 0.15 s, a knife its flight and the half second it
    # sticks. Measured with tools/weapon_hold (bones in a 5 s hold), a dearer weapon must
    # break more; run it again after changing any of these.
    guns = {"Pistol": (0.25, 0.37, 0.4), "Shotgun": (0.45, 0.87, 0.5, 6, 30),
            "MachineGun": (0.04, 0.81, 0.5), "Minigun": (0.01, 0.73, 1.5, 2, 10)}
    knife_cooldown = 3.0
    # Seconds after a melee weapon's break in which its hits break nothing. A swing
    # through the body and back strikes a bone every few tenths of a second with any of
    # them, so without it the cheap bat out-breaks the dear guns.
    melee = {"Bat": 1.4, "Axe": 1.15, "Hammer": 0.9, "Katana": 0.65}
    for key, name, kind, _price, _level in CATALOGUE:
        write(f"Pictures/{key}.json", picture(key, kind))
        if kind == "gun":
            fire_time, muzzle_z, cooldown, *pellets = guns[key]
            t = gun_template(key, name, fire_time, muzzle_z, *pellets)
            write(f"Ammo/{key}.json", bullet(name, cooldown))
        elif kind == "melee":
            t = melee_template(key, name, melee[key])
        elif kind == "knife":
            t = thrown_template(key, name, kind, knife_cooldown)
        elif kind == "flame":
            t = flame_template()
        else:
            continue  # the explosives content has the grenade, nuke and molotov
        write(f"{key}.json", t)
    write("MuzzleFlash.json", muzzle_flash())
    write("FlameJet.json", flame_jet())
    write("Catalogue.json", catalogue(guns))
    gen.write("UI/Rows/WeaponEntry", entry_row())
    gen.write("UI/WeaponPanel", weapon_panel())
    gen.write("UI/Rows/WeaponUnlockPage", unlock_page())
    gen.write("UI/WeaponUnlockPanel", unlock_panel())
    if args.scene_fields:
        print(json.dumps({
            "weapon_list": [{"ref": f"Canvas/weaponePanel/Sheet/Card/View/Content/Entry-{i}"}
                            for i in range(len(CATALOGUE))],
            "weaponCatalogue": {"asset": "Weapons/Catalogue"}}))


main()
