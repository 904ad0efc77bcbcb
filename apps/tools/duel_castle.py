#!/usr/bin/env python3
"""Writes the online duel's castle "duel/castle", its parts "duel/parts/..." and the deploy marker.

Run from anywhere: python3 apps/tools/duel_castle.py [--check]
One castle template serves both players: the master spawns it where the template stands (at negative x, turned
half round) and the client at the mirrored place, unturned, so that in both cases the castle's front (its local
-x) looks at the other castle across the middle of the field. The parts wear the battle ground's castle models
and crumble into its broken remains; their side is told at run time, when the controller tags them.
With --check nothing is written: the run fails, naming the files, when any written file would differ.
"""
import json
import os
import sys

import generated_files

import duel_units

ASSETS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets"))

CASTLE_TEMPLATE = "duel/castle"
SPAWN_CIRCLE = "duel/fx/spawnCircle"
# The master's castle stands here; the client's at x = +CASTLE_X. The gate line is the castle's own x = 0, and
# the keep stands behind it (towards the field's end).
CASTLE_X = -32

# Each part: its name, share of the castle's strength, the battle ground's model kind, its place along the gate
# line and how far behind it.
PARTS = [
    ("Castle gate", 0.18, "gate", 0, 0),
    ("Left wall", 0.14, "wall", -7.5, 0),
    ("Right wall", 0.14, "wall", 7.5, 0),
    ("Left tower", 0.12, "tower", -13.5, 0),
    ("Right tower", 0.12, "tower", 13.5, 0),
    ("Keep", 0.30, "keep", 0, 9),
]
CASTLE_STRENGTH = 3000
# The battle ground's models face +z; a duel castle's front is its -x.
PART_TURN = 270
COLLIDERS = {
    "gate": {"center": [0, 3.2, 0], "size": [9.4, 6.4, 3.2]},
    "wall": {"center": [0, 2.55, 0], "size": [8, 5.1, 1.9]},
    "tower": {"center": [0, 3.6, 0], "size": [4.4, 7.2, 4.4]},
    "keep": {"center": [0, 4.7, 0], "size": [9.2, 9.4, 9.2]},
}
STONE = [1, 1, 1, 1]

TROOPS = [
    ("duel/swordsman", 100, "unit_swordsman"),
    ("duel/archer", 150, "unit_archer"),
    ("duel/heavy", 300, "unit_heavy"),
    ("duel/wizard", 250, "unit_wizard"),
]

# The camera behind the own castle, looking down over it across the field.
CAMERA_POSITION = [22, 34, 0]
CAMERA_TURN = [50, 270, 0]
SKY = [0.55, 0.72, 0.9, 1]


def part_template(kind):
    return {"entities": [{
        "id": "part", "name": f"Castle {kind}",
        "components": [
            {"type": "BoxCollider", "fields": COLLIDERS[kind]},
            {"type": "SkinnedMeshRenderer", "fields": {"model": f"castle_{kind}", "material": {"color": STONE}}},
        ]}]}


def flag(ident, position):
    """A banner on a pole; the controller colours every "Flag" on the castle's half with the castle's side."""
    return {"id": ident, "name": "Castle flag", "tag": "Flag", "position": position,
            "children": [
                {"id": ident + "Pole", "name": "Pole", "position": [0, 2, 0], "scale": [0.12, 4, 0.12],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder",
                                                                    "material": {"color": duel_units.NEUTRAL_CLOTH}}}]},
                {"id": ident + "Cloth", "name": "Cloth", "position": [0, 3.4, 0.8], "scale": [0.06, 1.1, 1.6],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box",
                                                                    "material": {"color": [1, 1, 1, 1]}}}]},
            ]}


def castle_template():
    children, parts = [], []
    for name, share, kind, along, behind in PARTS:
        ident = name.lower().replace(" ", "")
        child = {"id": ident, "name": name, "template": f"duel/parts/{kind}",
                 "position": [behind, 0, along], "rotation": [0, PART_TURN, 0]}
        if kind in ("tower", "keep"):
            top = 7.2 if kind == "tower" else 9.4
            child["children"] = [flag(ident + "Flag", [0, top, 0])]
        children.append(child)
        parts.append({"castlePart": ident, "fractured": f"battleground/castle/{kind}_fracture",
                      "strength": round(CASTLE_STRENGTH * share), "destroyed": False})
    children.append({
        "id": "rig", "name": "Castle camera", "tag": "MainCamera", "position": CAMERA_POSITION,
        "rotation": CAMERA_TURN,
        "components": [{"type": "Camera", "fields": {"fieldOfView": 60, "backgroundColor": SKY}},
                       {"type": "CamController", "fields": {"lowestHeight": 14, "highestHeight": 80}}]})
    controller = {
        "troops": [{"deployableTroops": t, "troopCosts": cost, "buttonImage": image} for t, cost, image in TROOPS],
        "castleParts": parts,
        "skeleton": "duel/skeleton",
        "maxGold": 1500, "goldDelay": 1, "goldAmount": 25,
        "spawnEffect": duel_units.SPAWN_EFFECT,
        "ownHalfOnly": True,
        "highlightSelectedButton": True, "buttonHighlight": [1, 0.84, 0.2, 1],
        "bombLoadingSpeed": 0.04, "bombRange": 14, "bombExplosion": duel_units.BOMB_EFFECT,
        "clientCastle": duel_units.CLIENT_CASTLE, "masterClientCastle": duel_units.MASTER_CASTLE,
        "clientUnit": duel_units.CLIENT_UNIT, "masterClientUnit": duel_units.MASTER_UNIT,
        "clientColor": duel_units.CLIENT_COLOUR, "masterClientColor": duel_units.MASTER_COLOUR,
        "loseColor": [0.55, 0.1, 0.06, 0.94], "victoryColor": [0.16, 0.42, 0.12, 0.94],
        "toggleSelectionMode": "Q", "clearSelection": "X",
        "spawnCircle": SPAWN_CIRCLE,
    }
    root = {"id": "castle", "name": "Castle", "position": [CASTLE_X, 0, 0], "rotation": [0, 180, 0],
            "components": [
                {"type": "NetworkView", "fields": {"synchronization": "unreliableOnChange",
                                                   "observed": ["CastleMultiplayer"]}},
                {"type": "CastleMultiplayer", "fields": controller},
                {"type": "BoxSelectUnits"},
            ],
            "children": children}
    return {"entities": [root]}


def spawn_circle_template():
    """Where a soldier was just deployed: a ring on the ground that removes itself after a few seconds."""
    return {"entities": [{
        "id": "circle", "name": "Spawn circle",
        "components": [{"type": "DestroyDelayed"}],
        "children": [
            {"id": "ring", "name": "Ring", "position": [0, 0.06, 0], "scale": [2.4, 1, 2.4],
             "components": [{"type": "MeshRenderer", "fields": {
                 "mesh": "disc", "sortingOrder": 2, "castShadows": False,
                 "material": {"color": [1, 0.9, 0.45, 0.85], "texture": "wave_circle"}}}]},
            {"id": "spark", "name": "Sparkle", "position": [0, 0.3, 0],
             "components": [{"type": "ParticleEffect", "fields": {"effect": "sparkle", "color": [1, 0.92, 0.6, 1]}}]},
        ]}]}


def dump(doc):
    return json.dumps(doc, indent=1) + "\n"


def outputs():
    files = {os.path.join(ASSETS, "templates", "duel", "castle.json"): dump(castle_template()),
             os.path.join(ASSETS, "templates", "duel", "fx", "spawnCircle.json"): dump(spawn_circle_template())}
    for kind in COLLIDERS:
        files[os.path.join(ASSETS, "templates", "duel", "parts", kind + ".json")] = dump(part_template(kind))
    return files


def main(argv):
    return generated_files.write_or_check(outputs(), argv, "apps/tools/duel_castle.py", os.path.join(ASSETS, ".."))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
