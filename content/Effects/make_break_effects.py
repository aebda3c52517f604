#!/usr/bin/env python3
"""Writes the effects of electric and fire breaks and their materials.

Effects/ElectricParticle: a crackling burst of blue-white sparks on a loose piece (2 s).
Effects/BodySpark: sparks that cling to the body after an electric break.
Effects/FireParticle: fire on a loose piece; its two children emit from the piece's own
mesh (the game sets the mesh), so the flames take the piece's shape.
Effects/BodyFire: flames that cling to the body after a fire break (and the flame thrower).
Characters/Materials/SkeletonUnlit: the glowing x-ray bones while electrocuted.
Characters/Materials/SeeThrough: the see-through skin of the electrocution's flashes.
Edit this script and run it again rather than editing the JSON.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import asset  # noqa: E402

gen.start(__doc__.splitlines()[0])
write = gen.write


def particles(**f):
    base = {"looping": True, "duration": 1, "playOnAwake": True, "simulationSpace": 1}
    base.update(f)
    return {"type": "ParticleSystem", "fields": base}


write("Effects/Materials/Electric", {
    "kind": "Material", "_note": "electric sparks: additive, so they glow",
    "shader": "particleAdditive", "colors": {"_Color": "#FFFFFF"}})
write("Characters/Materials/SkeletonUnlit", {
    "kind": "Material", "_note": "the x-ray bones while electrocuted: flat, glowing white-blue",
    "shader": "unlit", "colors": {"_Color": "#DFF6FF"}})
write("Characters/Materials/SeeThrough", {
    "kind": "Material", "_note": "the see-through skin of an electrocution's flash",
    "shader": "xray", "colors": {"_Color": "#2A6FD8", "_RimColor": "#BFF0FF"},
    "floats": {"_RimPower": 1.4}})

write("Effects/ElectricParticle", {
    "name": "ElectricParticle",
    "_note": "Crackling sparks on a loose piece after an electric break; destroyed after 2 s",
    "components": [
        particles(startLifetimeMin=0.08, startLifetimeMax=0.2, startSpeedMin=2.5,
                  startSpeedMax=6.0, startSizeMin=0.05, startSizeMax=0.12,
                  startColorMin="#FFFFFF", startColorMax="#7FD8FF", rateOverTime=90,
                  maxParticles=40, shapeType=1, shapeRadius=0.12, colorStart="#FFFFFFFF",
                  colorEnd="#4FA8FF00", sizeEnd=0.3, drag=2.0,
                  material=asset("Effects/Materials/Electric")),
        {"type": "AudioSource", "fields": {"clip": asset("Sounds/ElectricZap"),
                                           "playOnAwake": True, "volume": 0.8}},
    ],
    "children": [
        {"name": "Glow", "components": [particles(
            startLifetimeMin=0.06, startLifetimeMax=0.12, startSpeedMin=0, startSpeedMax=0,
            startSizeMin=0.35, startSizeMax=0.6, startColorMin="#BFEFFF",
            startColorMax="#4F9CFF", rateOverTime=24, maxParticles=4, shapeType=0,
            colorStart="#FFFFFFC0", colorEnd="#4F9CFF00",
            material=asset("Effects/Materials/Electric"))]},
    ],
})

write("Effects/BodySpark", {
    "name": "BodySpark",
    "_note": "Sparks clinging to the body after an electric break; shrinks away from 2 s to 5 s",
    "components": [
        particles(startLifetimeMin=0.1, startLifetimeMax=0.25, startSpeedMin=1.5,
                  startSpeedMax=4.0, startSizeMin=0.04, startSizeMax=0.09,
                  startColorMin="#FFFFFF", startColorMax="#8FDFFF", rateOverTime=40,
                  maxParticles=30, shapeType=1, shapeRadius=0.3, colorStart="#FFFFFFFF",
                  colorEnd="#4FA8FF00", sizeEnd=0.3, drag=2.0, simulationSpace=0,
                  material=asset("Effects/Materials/Electric")),
    ],
})


def flame_emitter(name, rate, life, size, speed, colors):
    return {"name": name, "components": [particles(
        startLifetimeMin=life[0], startLifetimeMax=life[1], startSpeedMin=speed[0],
        startSpeedMax=speed[1], startSizeMin=size[0], startSizeMax=size[1],
        startColorMin=colors[0], startColorMax=colors[1], gravityModifier=-0.25,
        rateOverTime=rate, maxParticles=int(rate * life[1]) + 8, shapeType=4,
        colorStart="#FFFFFFE6", colorEnd="#FF300000", sizeEnd=0.25, drag=1.0,
        material=asset("Effects/Materials/BlastFire"))]}


write("Effects/FireParticle", {
    "name": "FireParticle",
    "_note": "Fire on a loose piece; each child emits from the piece's mesh. Shrinks away over 6 s",
    "children": [
        flame_emitter("Flames", 45, (0.3, 0.6), (0.12, 0.22), (0.2, 0.6),
                      ("#FFE14D", "#FF7A1F")),
        flame_emitter("Embers", 10, (0.5, 0.9), (0.03, 0.06), (0.6, 1.2),
                      ("#FFD060", "#FF5010")),
    ],
})

# The body's fire is alpha blended: added light would all but vanish on the rooms' light
# walls and pale skins. A small additive heart keeps it glowing.
write("Effects/BodyFire", {
    "name": "BodyFire",
    "_note": "Flames clinging to the body after a fire break (and in the flame thrower's three "
             "burns); shrinks away from 2 s to 5 s",
    "components": [
        particles(startLifetimeMin=0.3, startLifetimeMax=0.6, startSpeedMin=0.3,
                  startSpeedMax=0.9, startSizeMin=0.22, startSizeMax=0.38,
                  startColorMin="#FFC23A", startColorMax="#FF5A14", gravityModifier=-0.35,
                  rateOverTime=55, maxParticles=44, shapeType=1, shapeRadius=0.25,
                  colorStart="#FFFFFFF0", colorEnd="#B0140000", sizeEnd=0.35, drag=0.8,
                  material=asset("Effects/Materials/ObstacleFlame")),
        {"type": "AudioSource", "fields": {"clip": asset("Sounds/FireLoop"), "loop": True,
                                           "playOnAwake": True, "volume": 0.5}},
    ],
    "children": [{"name": "heart", "components": [
        particles(startLifetimeMin=0.15, startLifetimeMax=0.3, startSpeedMin=0.2,
                  startSpeedMax=0.6, startSizeMin=0.12, startSizeMax=0.2,
                  startColorMin="#FFF2A0", startColorMax="#FFB040", gravityModifier=-0.3,
                  rateOverTime=30, maxParticles=12, shapeType=1, shapeRadius=0.15,
                  colorStart="#FFFFFFC0", colorEnd="#FF600000", sizeEnd=0.4,
                  material=asset("Effects/Materials/BlastFire"))]}],
})
