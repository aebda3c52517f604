#!/usr/bin/env python3
"""Writes the explosives: the bomb templates, their models, and the blast effects.

Explosives/Grenade, Explosives/Nuke, Explosives/Molotov: the thrown kinds (bombIndex 4,
5, 6), each a small rigid body with its model under "bombModel".
Explosives/AtomicBomb: one bomb of the nuke power, a falling nuke that breaks two bones.
Effects/GrenadeExplosion, Effects/NukeExplosion: blasts (a white-hot core, a fireball,
sparks, smoke, a light flash and the sound), copied for each use.
Effects/MolotovBurst: the scene's one molotov burst (glass, a splash of flame, sound).
Effects/FloorFire: flames on the floor where a molotov or a nuke went off.
Edit this script and run it again rather than editing the JSON.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import asset  # noqa: E402

gen.start(__doc__.splitlines()[0])
write = gen.write


def material(path, shader, color, note, floats=None, extra=None):
    doc = {"kind": "Material", "_note": note, "shader": shader, "colors": {"_Color": color}}
    if extra:
        doc["colors"].update(extra)
    if floats:
        doc["floats"] = floats
    write(path, doc)


def particles(**f):
    base = {"looping": False, "playOnAwake": True, "simulationSpace": 1}
    base.update(f)
    return {"type": "ParticleSystem", "fields": base}


# ---- Materials -------------------------------------------------------------------------
material("Effects/Materials/BlastCore", "particleAdditive", "#FFFFFF",
         "the white-hot core of a blast")
material("Effects/Materials/BlastFire", "particleAdditive", "#FFFFFF",
         "the fireball of a blast and its sparks: additive, so it glows")
material("Effects/Materials/BlastFlame", "particle", "#FFFFFF",
         "the billows of a blast's fireball: alpha blended, so their orange holds on a pale "
         "wall instead of adding up to white")
material("Effects/Materials/BlastSmoke", "particle", "#FFFFFF",
         "smoke puffs: alpha blended, so they darken what is behind")
material("Explosives/Materials/GrenadeBody", "lit", "#4E6B3A", "grenade: olive",
         floats={"_Outline": 1.0}, extra={"_OutlineColor": "#1B1B2A"})
material("Explosives/Materials/Metal", "lit", "#8C93A0", "the pin, cap and fins",
         floats={"_Outline": 1.0}, extra={"_OutlineColor": "#1B1B2A"})
material("Explosives/Materials/NukeBody", "lit", "#E0C22E", "nuke: warning yellow",
         floats={"_Outline": 1.0}, extra={"_OutlineColor": "#1B1B2A"})
material("Explosives/Materials/Bottle", "transparent", "#5FB046C8",
         "molotov: green glass")
material("Explosives/Materials/Rag", "lit", "#F2E2C0", "molotov: the rag",
         extra={"_EmissionColor": "#FF9A3080"})


# ---- Models ----------------------------------------------------------------------------
def mesh(path, parts):
    write(path, {"kind": "Mesh", "parts": parts})


mesh("Explosives/Meshes/Grenade", [
    {"shape": "sphere", "radius": 0.16, "segments": 10, "rings": 7, "position": [0, 0, 0],
     "color": "#FFFFFF"},
])
mesh("Explosives/Meshes/GrenadeCap", [
    {"shape": "cylinder", "radius": 0.06, "height": 0.08, "segments": 8,
     "position": [0, 0.17, 0], "color": "#FFFFFF"},
    {"shape": "box", "size": [0.04, 0.16, 0.03], "position": [0.08, 0.12, 0], "color": "#FFFFFF"},
])
mesh("Explosives/Meshes/Nuke", [
    {"shape": "capsule", "radius": 0.16, "height": 0.62, "segments": 10, "rings": 5,
     "position": [0, 0, 0], "color": "#FFFFFF"},
])
mesh("Explosives/Meshes/NukeFins", [
    {"shape": "box", "size": [0.42, 0.14, 0.03], "position": [0, 0.34, 0], "color": "#FFFFFF"},
    {"shape": "box", "size": [0.03, 0.14, 0.42], "position": [0, 0.34, 0], "color": "#FFFFFF"},
])
mesh("Explosives/Meshes/Bottle", [
    {"shape": "cylinder", "radius": 0.1, "height": 0.26, "segments": 10,
     "position": [0, -0.04, 0], "color": "#FFFFFF"},
    {"shape": "cylinder", "radius": 0.04, "height": 0.14, "segments": 8,
     "position": [0, 0.15, 0], "color": "#FFFFFF"},
])
mesh("Explosives/Meshes/Rag", [
    {"shape": "box", "size": [0.07, 0.1, 0.07], "position": [0, 0.26, 0], "color": "#FFFFFF"},
])


def renderer(mesh_path, mat):
    return {"type": "MeshRenderer",
            "fields": {"mesh": asset(mesh_path), "materials": [asset(mat)]}}


def bomb_template(name, note, kind, model, collider, mass, breaks=1, reach=None,
                  cooldown=None, extra_children=()):
    return {
        "name": name,
        "_note": note,
        "layer": "Weapon",
        "components": [
            collider,
            {"type": "Rigidbody", "fields": {"mass": mass, "drag": 0.05, "angularDrag": 0.4,
                                             "collisionDetection": 1}},
            {"type": "bomb", "fields": {"bombIndex": kind, "boneBreakCount": breaks,
                                        **({"breakDistance": reach} if reach else {}),
                                        **({"breakCooldown": cooldown} if cooldown else {}),
                                        "detectCollisionLayer": ["Room", "Obstacle", "Default"]}},
        ],
        "children": [{"name": "bombModel", "children": model}] + list(extra_children),
    }


grenade_model = [
    {"name": "body", "components": [renderer("Explosives/Meshes/Grenade",
                                             "Explosives/Materials/GrenadeBody")]},
    {"name": "cap", "components": [renderer("Explosives/Meshes/GrenadeCap",
                                            "Explosives/Materials/Metal")]},
]
nuke_model = [
    {"name": "body", "components": [renderer("Explosives/Meshes/Nuke",
                                             "Explosives/Materials/NukeBody")]},
    {"name": "fins", "components": [renderer("Explosives/Meshes/NukeFins",
                                             "Explosives/Materials/Metal")]},
]
molotov_model = [
    {"name": "bottle", "components": [renderer("Explosives/Meshes/Bottle",
                                               "Explosives/Materials/Bottle")]},
    {"name": "rag", "components": [renderer("Explosives/Meshes/Rag",
                                            "Explosives/Materials/Rag")]},
    {"name": "flame", "position": [0, 0.33, 0], "components": [particles(
        looping=True, duration=1, startLifetimeMin=0.15, startLifetimeMax=0.3,
        startSpeedMin=0.4, startSpeedMax=0.8, startSizeMin=0.08, startSizeMax=0.14,
        startColorMin="#FFE14D", startColorMax="#FF7A1F", gravityModifier=-0.2,
        rateOverTime=40, maxParticles=20, shapeType=1, shapeRadius=0.03,
        colorStart="#FFFFFFFF", colorEnd="#FF400000", sizeEnd=0.3,
        material=asset("Effects/Materials/BlastFire"))]},
]

# A thrown weapon's worth against its price is the bones its blasts break and how near the
# spine they must go off: a tap throws a copy, three a second, so a dearer one must break
# more in a hold, measured with tools/weapon_hold. Run it again after changing these.
# Bones a blast breaks, units from the spine within which it breaks, and seconds after a
# break in which its blasts break nothing (the molotov, thrown at the spine with no fuse,
# lands in range nearly every time).
THROWN = {"Grenade": (1, 1.2, 0), "Molotov": (1, 2.5, 0.9), "Nuke": (2, 5.0, 0)}


def thrown_note(what, name):
    breaks, reach, cooldown = THROWN[name]
    bones = "a bone" if breaks == 1 else f"{breaks} bones"
    wait = f", at most once per {cooldown:g} s" if cooldown else ""
    return f"{what}; breaks {bones} within {reach:g} units{wait}"


write("Explosives/Grenade", bomb_template(
    "Grenade", thrown_note("A thrown grenade: blows up 0.5 s after landing, passing fire",
                           "Grenade"), 4, grenade_model,
    {"type": "SphereCollider", "fields": {"radius": 0.16}}, 0.5, *THROWN["Grenade"]))
write("Explosives/Nuke", bomb_template(
    "Nuke", thrown_note("A thrown nuke: blows up as it lands and leaves fire on the floor",
                        "Nuke"), 5, nuke_model,
    {"type": "CapsuleCollider", "fields": {"radius": 0.16, "height": 0.62}}, 1.0,
    *THROWN["Nuke"]))
write("Explosives/Molotov", bomb_template(
    "Molotov", thrown_note("A thrown molotov: bursts 0.1 s after landing and leaves fire on "
                           "the floor", "Molotov"), 6, molotov_model,
    {"type": "CapsuleCollider", "fields": {"radius": 0.1, "height": 0.4}}, 0.4,
    *THROWN["Molotov"]))
write("Explosives/AtomicBomb", bomb_template(
    "AtomicBomb", "One bomb of the nuke power: dropped above the ragdoll, a nuke that "
    "breaks two bones", 5, nuke_model,
    {"type": "CapsuleCollider", "fields": {"radius": 0.16, "height": 0.62}}, 1.0, breaks=2))


# ---- Blasts ----------------------------------------------------------------------------
# The light flash is kept small: the rooms are pale, and a bright one washes the whole room
# white, the fireball with it.
def blast(name, note, size, sound, boost):
    s = size
    return {
        "name": name,
        "_note": note,
        "components": [
            particles(duration=0.05, startLifetimeMin=0.12, startLifetimeMax=0.16,
                      startSpeedMin=0, startSpeedMax=0, startSizeMin=1.4 * s, startSizeMax=1.7 * s,
                      startColorMin="#FFFFFF", startColorMax="#FFF4C0", rateOverTime=60,
                      maxParticles=2, shapeType=0, colorStart="#FFFFFFFF", colorEnd="#FFD06000",
                      sizeStart=0.6, sizeEnd=1.4, material=asset("Effects/Materials/BlastCore")),
            {"type": "LightFlash", "fields": {"boost": boost, "seconds": 0.3 + 0.15 * s}},
            {"type": "AudioSource", "fields": {"clip": asset(sound), "playOnAwake": True}},
        ],
        "children": [
            {"name": "Fireball", "components": [particles(
                duration=0.1, startLifetimeMin=0.5, startLifetimeMax=0.85,
                startSpeedMin=2.5 * s, startSpeedMax=5.0 * s, startSizeMin=0.7 * s,
                startSizeMax=1.2 * s, startColorMin="#FFB838", startColorMax="#FF4E0C",
                gravityModifier=-0.25, rateOverTime=500, maxParticles=int(40 * s),
                shapeType=1, shapeRadius=0.3 * s, colorStart="#FFFFFFFF",
                colorEnd="#9A180000", sizeStart=0.8, sizeEnd=1.5, drag=3.5,
                material=asset("Effects/Materials/BlastFlame"))]},
            {"name": "Sparks", "components": [particles(
                duration=0.05, startLifetimeMin=0.4, startLifetimeMax=0.9,
                startSpeedMin=6 * s, startSpeedMax=11 * s, startSizeMin=0.06,
                startSizeMax=0.12, startColorMin="#FFF6B0", startColorMax="#FFA030",
                gravityModifier=1.0, rateOverTime=800, maxParticles=int(36 * s),
                shapeType=1, shapeRadius=0.2, colorStart="#FFFFFFFF", colorEnd="#FF502000",
                sizeEnd=0.5, drag=1.0, material=asset("Effects/Materials/BlastFire"))]},
            {"name": "Smoke", "components": [particles(
                duration=0.25, startLifetimeMin=0.9, startLifetimeMax=1.5,
                startSpeedMin=0.8 * s, startSpeedMax=2.0 * s, startSizeMin=0.8 * s,
                startSizeMax=1.4 * s, startColorMin="#9A94A0", startColorMax="#6A6570",
                gravityModifier=-0.12, rateOverTime=70, maxParticles=int(16 * s),
                shapeType=1, shapeRadius=0.5 * s, colorStart="#FFFFFF90",
                colorEnd="#FFFFFF00", sizeStart=0.7, sizeEnd=1.8, drag=1.5,
                material=asset("Effects/Materials/BlastSmoke"))]},
        ],
    }


write("Effects/GrenadeExplosion", blast(
    "GrenadeExplosion", "A grenade's blast: core, fireball, sparks, smoke, a light flash "
    "and the bang; destroyed after 2 s", 1.0, "Sounds/Explosion", 0.6))
write("Effects/NukeExplosion", blast(
    "NukeExplosion", "A nuke's blast: the grenade's, twice the size, with a deeper roar; "
    "destroyed after 2 s", 2.0, "Sounds/NukeExplosion", 1.0))


def flames(box, rate, life, size):
    return particles(
        looping=True, duration=1, startLifetimeMin=life[0], startLifetimeMax=life[1],
        startSpeedMin=0.8, startSpeedMax=1.9, startSizeMin=size[0], startSizeMax=size[1],
        startColorMin="#FFE14D", startColorMax="#FF7A1F", gravityModifier=-0.2,
        rateOverTime=rate, maxParticles=int(rate * life[1]) + 10, shapeType=3,
        shapeBoxSize=box, colorStart="#FFFFFFE6", colorEnd="#FF300000", sizeEnd=0.3,
        drag=0.6, material=asset("Effects/Materials/BlastFire"), simulationSpace=0)


write("Effects/MolotovBurst", {
    "name": "MolotovBurst",
    "_note": "The scene's one molotov burst: moved to each molotov and played again. "
             "Glass shards, a splash of burning liquid and the sound.",
    "components": [
        particles(duration=0.06, playOnAwake=False, startLifetimeMin=0.3, startLifetimeMax=0.6,
                  startSpeedMin=3, startSpeedMax=6, startSizeMin=0.5, startSizeMax=0.9,
                  startColorMin="#FFE070", startColorMax="#FF5A10", gravityModifier=-0.1,
                  rateOverTime=500, maxParticles=30, shapeType=2, shapeAngle=55,
                  shapeRadius=0.3, colorStart="#FFFFFFFF", colorEnd="#B0200000",
                  sizeStart=0.7, sizeEnd=1.4, drag=3,
                  material=asset("Effects/Materials/BlastFire")),
        {"type": "AudioSource", "fields": {"clip": asset("Sounds/MolotovBurst"),
                                           "playOnAwake": False}},
    ],
    "rotation": [-90, 0, 0],
    "children": [
        {"name": "Glass", "components": [particles(
            duration=0.05, playOnAwake=False, startLifetimeMin=0.4, startLifetimeMax=0.8,
            startSpeedMin=3, startSpeedMax=6, startSizeMin=0.05, startSizeMax=0.1,
            startColorMin="#C8F0C0", startColorMax="#6FBF5A", gravityModifier=1.2,
            rateOverTime=600, maxParticles=24, shapeType=2, shapeAngle=70,
            shapeRadius=0.1, colorStart="#FFFFFFFF", colorEnd="#FFFFFF40",
            material=asset("Effects/Materials/BlastCore"))]},
    ],
})

write("Effects/FloorFire", {
    "name": "FloorFire",
    "_note": "Flames on the floor where a molotov or a nuke went off; destroyed after 2 s",
    "rotation": [-90, 0, 0],
    "components": [
        flames([1.8, 0.4, 0.05], 90, (0.35, 0.75), (0.3, 0.55)),
        {"type": "AudioSource", "fields": {"clip": asset("Sounds/FireLoop"), "loop": True,
                                           "playOnAwake": True, "volume": 0.7}},
    ],
    "children": [
        {"name": "Embers", "components": [particles(
            looping=True, duration=1, startLifetimeMin=0.6, startLifetimeMax=1.2,
            startSpeedMin=1.0, startSpeedMax=2.4, startSizeMin=0.04, startSizeMax=0.08,
            startColorMin="#FFD060", startColorMax="#FF7020", gravityModifier=-0.1,
            rateOverTime=18, maxParticles=30, shapeType=3, shapeBoxSize=[1.6, 0.3, 0.05],
            colorStart="#FFFFFFFF", colorEnd="#FF200000", simulationSpace=0,
            material=asset("Effects/Materials/BlastFire"))]},
    ],
})
