#!/usr/bin/env python3
"""Writes the battle ground's levels "scene1".."scene17" and the match screen they share.

Run from anywhere: python3 apps/tools/make_battleground_levels.py [--check]
Every level is a row of the table below: its mission, its ground (hills, a river and its bridges), the lives of
both castles, the enemy's waves and the troops the player may deploy. The castles, the spawn points, the walk
area, the camera and the match screen are laid out from fixed rules, so a row says only what makes the level
itself. The written scenes are added to assets/scenes/build.json after the scenes already listed there.
With --check nothing is written: the run fails, naming the files, when any written file would differ.
"""
import json
import math
import os
import sys

import generated_files
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

import bg_shop
import bg_settings_menu
import bg_mobile
from bg_sun import sun_fields

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))
SCREEN_TEMPLATE = "battleground/level/matchScreen"

# ---------------------------------------------------------------------------------------------------------------
# The field: the player's castle at -z, the enemy's at +z, the camera behind the player's castle.
# ---------------------------------------------------------------------------------------------------------------

FIELD = (150, 96)            # the ground's size along x and z
FIELD_CELLS = 180            # squares along each side: 0.83 m by 0.53 m
CASTLE_Z = 30                # the gate lines of the two castles lie at -CASTLE_Z and +CASTLE_Z
SPAWN_Z = 22                 # the enemy's spawn points, in front of its castle
WALK_AREA = (84, 30, 2 * CASTLE_Z - 4)
CAMERA = {"position": (0, 56, -80), "pitch": 36, "fov": 52}
SKY = [0.74, 0.83, 0.92, 1]
CAMERA_ROAM = (45, 10, 50)   # how far the camera may be moved sideways, back and forward
RIVER_DEPTH = 0.9
BRIDGE_WIDTH = 6

# Unit kinds: the template's kind, its price and its button picture.
TROOPS = {
    "swordsman": 100,
    "archer": 150,
    "skeleton": 60,
    "wizard": 250,
    "heavy": 300,
}


@dataclass
class Waves:
    enemies: List[str]           # unit kinds; repeats make a kind more likely
    start: int                   # soldiers in the first wave
    extra: int                   # more soldiers in each later wave
    start_wait: int              # seconds before the first soldier
    spawn_wait: float            # seconds between two soldiers of a wave
    wave_wait: int               # seconds of rest after a wave
    random_points: bool = False
    points: Tuple[float, ...] = (-14, 0, 14)   # x of the spawn points


@dataclass
class River:
    z: float                     # the middle of its bends
    width: float
    bend: float                  # metres to either side
    bends: float                 # swings across the field
    bridges: Tuple[float, ...]   # x of each bridge


@dataclass
class Level:
    number: int
    mission: Tuple[bool, int, int]            # destroy the castle, kill N, hold out N seconds
    hills: List[Tuple[float, float, float, float]]   # x, z, radius, height
    player_castle: int                        # lives of the whole castle
    enemy_castle: int
    waves: Waves
    troops: List[str]
    river: Optional[River] = None
    bomb_loading: float = 0.05                # charge per second: 20 s to the first bomb
    bomb_range: float = 12
    trees: int = 0                            # seed of the woods along the sides

    @property
    def name(self):
        return f"scene{self.number}"


# ---------------------------------------------------------------------------------------------------------------
# Level data. Difficulty climbs with the castles' lives, the size and growth of the waves and the enemy's kinds;
# the player gets more kinds of troops as the enemy does. A passive player (no input after start) always loses:
# the waves grow for as long as the level runs and the player's castle does not heal, and on the levels that
# are won by holding out, the waves take the castle before the time is up.
# The rows are weighed with scripts/battleground-table: with seeds 1..20 the bot wins every level at least 9
# times in 10 and seed 1 always, within ten game minutes, and a passive player (--passive) loses every level.
# ---------------------------------------------------------------------------------------------------------------

SWORD, ARCHER, SKEL, WIZ, HEAVY = "swordsman", "archer", "skeleton", "wizard", "heavy"

LEVELS = [
    Level(1, (True, 0, 0), [(-22, -5, 11, 3.0), (20, 8, 9, 2.2)], 1200, 900,
          Waves([SWORD], 2, 1, 6, 1.5, 12), [SWORD, ARCHER], trees=1),
    Level(2, (False, 10, 0), [(0, 3, 12, 2.6), (-28, 11, 9, 3.2)], 1200, 1000,
          Waves([SWORD, SWORD, ARCHER], 3, 1, 5, 1.4, 11), [SWORD, ARCHER], trees=2),
    Level(3, (False, 0, 100), [(-24, -10, 10, 2.4), (24, -10, 10, 2.4)], 1100, 1000,
          Waves([SWORD, SWORD, ARCHER], 3, 1, 4, 1.2, 9), [SWORD, ARCHER],
          river=River(6, 6, 2.5, 1, (0,)), trees=3),
    Level(4, (True, 0, 0), [(-18, 8, 12, 3.4), (22, -6, 10, 2.8)], 1300, 1200,
          Waves([SWORD, SWORD, ARCHER, SKEL], 3, 1, 4, 1.2, 10), [SWORD, ARCHER, SKEL], trees=4),
    Level(5, (False, 15, 90), [(0, -6, 13, 2.2), (-30, 10, 8, 3.0), (30, 10, 8, 3.0)], 1300, 1200,
          Waves([SWORD, ARCHER, SKEL], 3, 1, 4, 1.1, 9), [SWORD, ARCHER, SKEL], trees=5),
    Level(6, (True, 0, 0), [(-26, -13, 7, 2.6), (26, 13, 7, 2.6)], 1400, 1400,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY], 3, 1, 4, 1.1, 10), [SWORD, ARCHER, SKEL],
          river=River(0, 6, 3, 1, (-16, 16)), trees=6),
    Level(7, (False, 25, 0), [(-14, 2, 12, 3.6), (18, 5, 11, 3.0)], 1400, 1400,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY], 4, 1, 4, 1.0, 9), [SWORD, ARCHER, SKEL, HEAVY], trees=7),
    Level(8, (False, 0, 150), [(-24, 6, 10, 3.2), (24, 6, 10, 3.2), (0, -11, 9, 2.0)], 1500, 1500,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY], trees=8),
    Level(9, (True, 0, 0), [(-28, 13, 8, 3.0), (28, -13, 8, 3.0)], 1500, 1600,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY],
          river=River(2, 7, 4, 1.5, (-22, 22)), trees=9),
    Level(10, (False, 30, 120), [(-16, -8, 11, 3.0), (16, 10, 11, 3.0)], 1600, 1600,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ], trees=10),
    Level(11, (True, 0, 0), [(0, 8, 13, 3.8), (-30, -10, 9, 2.6), (30, -10, 9, 2.6)], 1700, 1600,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, WIZ], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ], trees=11),
    Level(12, (False, 0, 165), [(-26, -11, 10, 3.0), (26, -11, 10, 3.0)], 1900, 1800,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, HEAVY, WIZ], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ],
          river=River(6, 7, 3, 1, (0,)), trees=12),
    Level(13, (False, 40, 0), [(-20, 3, 12, 3.4), (20, 3, 12, 3.4), (0, -13, 8, 2.0)], 1700, 1800,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, HEAVY, WIZ], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ], trees=13),
    Level(14, (True, 0, 0), [(-30, 11, 9, 3.2), (0, 11, 9, 2.4), (30, 11, 9, 3.2)], 1800, 1700,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, WIZ], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ],
          river=River(-4, 7, 3.5, 1.5, (-24, 0, 24)), trees=14),
    Level(15, (False, 40, 180), [(-18, -3, 13, 3.6), (22, 6, 11, 3.0)], 1800, 2000,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, WIZ], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ], trees=15),
    Level(16, (False, 0, 240), [(-26, -8, 10, 3.2), (26, -8, 10, 3.2), (0, -13, 7, 2.2)], 1900, 1900,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, WIZ], 4, 1, 3, 1.0, 12), [SWORD, ARCHER, SKEL, HEAVY, WIZ],
          river=River(8, 7, 2.5, 1, (-18, 18)), trees=16),
    Level(17, (True, 0, 0), [(-22, -13, 7, 3.0), (22, -13, 7, 3.0), (0, 14, 6, 2.4)], 2100, 1800,
          Waves([SWORD, SWORD, ARCHER, SKEL, HEAVY, WIZ], 4, 1, 4, 1.1, 14), [SWORD, ARCHER, SKEL, HEAVY, WIZ],
          river=River(2, 8, 4, 1.5, (0,)), bomb_loading=0.04, bomb_range=14, trees=17),
]

# ---------------------------------------------------------------------------------------------------------------
# Castles: a gate between two walls, a tower at each end and a keep behind, each part a castle template (its
# model, collider and reach). Each part's share of the castle's lives, its template and its place: x along the
# gate line (the player's right is +x) and the distance behind the gate line.
# ---------------------------------------------------------------------------------------------------------------


@dataclass
class Part:
    name: str
    share: float
    kind: str   # the template: "gate", "wall", "tower" or "keep"
    x: float
    behind: float


CASTLE_PARTS = [
    Part("Castle gate", 0.18, "gate", 0, 0),
    Part("Left wall", 0.14, "wall", -7.5, 0),
    Part("Right wall", 0.14, "wall", 7.5, 0),
    Part("Left tower", 0.12, "tower", -13.5, 0),
    Part("Right tower", 0.12, "tower", 13.5, 0),
    Part("Keep", 0.30, "keep", 0, 9),
]

# Roofs, banners and flags take the side's colour; the stone keeps its own.
SIDE_COLOUR = {"Player Castle": [0.22, 0.45, 0.9, 1], "Enemy Castle": [0.85, 0.18, 0.13, 1]}
WOOD = [0.45, 0.3, 0.16, 1]

# ---------------------------------------------------------------------------------------------------------------
# Checks on the table: what would make a level broken or unfair before it is ever played.
# ---------------------------------------------------------------------------------------------------------------


def fail(level, message):
    raise SystemExit(f"{level.name}: {message}")


def river_centre(river, x):
    return river.z + river.bend * math.sin(2 * math.pi * river.bends * x / FIELD[0])


def check_level(level, index):
    if level.number != index + 1:
        fail(level, f"is row {index + 1} of the table; the rows go in order from scene1")
    destroy, kill, seconds = level.mission
    if not destroy and kill <= 0 and seconds <= 0:
        fail(level, "has no mission: it could never be won")
    for kind in level.troops + level.waves.enemies:
        if kind not in TROOPS:
            fail(level, f"names the unit kind \"{kind}\"; there are {', '.join(TROOPS)}")
    if level.troops[0] != SWORD:
        fail(level, "the first troop is always unlocked: make it the swordsman, the cheapest fighter")
    w = level.waves
    if w.start <= 0 and w.extra <= 0:
        fail(level, "its waves never hold a soldier, so a passive player would never lose")
    for x, z, radius, height in level.hills:
        if abs(z) + radius > SPAWN_Z - 1:
            fail(level, f"the hill at ({x}, {z}) reaches the castles or the spawn points")
        if abs(x) + radius > WALK_AREA[0] / 2:
            fail(level, f"the hill at ({x}, {z}) runs out of the walk area")
        if height / radius > 0.45:
            fail(level, f"the hill at ({x}, {z}) is too steep to walk up")
        if level.river:
            r = level.river
            for step in range(-20, 21):
                px = x + radius * step / 20
                if abs(river_centre(r, px) - z) < r.width / 2 + radius * 0.7 + 1.6:
                    fail(level, f"the hill at ({x}, {z}) runs into the river")
                    break
    if level.river:
        r = level.river
        if not r.bridges:
            fail(level, "a river without a bridge cuts the enemy off from the player's castle")
        for b in r.bridges:
            if abs(b) > WALK_AREA[0] / 2 - BRIDGE_WIDTH:
                fail(level, f"the bridge at x = {b} lies outside the walk area")
        if abs(r.z) + r.bend + r.width / 2 > SPAWN_Z - 6:
            fail(level, "the river comes too near the spawn points or the castles")


# ---------------------------------------------------------------------------------------------------------------
# Scene text
# ---------------------------------------------------------------------------------------------------------------


def num(v):
    v = round(v, 3)
    return int(v) if v == int(v) else v


def dump(value):
    return json.dumps(value, separators=(", ", ": "))


def vec(*values):
    return [num(v) for v in values]


def entity(**keys):
    """An entity on one line (its children on lines of their own)."""
    children = keys.pop("children", None)
    text = dump(keys)
    if children:
        inner = ",\n     ".join(dump(c) for c in children)
        text = text[:-1] + ', "children": [\n     ' + inner + "]}"
    return "  " + text


def box_look(name, size, colour, position=(0, 0, 0), mesh="box"):
    return {"name": name, "position": vec(*position), "scale": vec(*size),
            "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh, "material": {"color": colour}}}]}


def camera_entities():
    c = CAMERA
    x, _, z = c["position"]
    # The box the camera may be moved in: the lowest and highest x and z, each an entity's position.
    border = [{"id": f"border{n}", "name": f"Camera border {n}", "position": vec(*p)} for n, p in
              (("X1", (x - CAMERA_ROAM[0], 0, z)), ("X2", (x + CAMERA_ROAM[0], 0, z)),
               ("Z1", (x, 0, z - CAMERA_ROAM[1])), ("Z2", (x, 0, z + CAMERA_ROAM[2])))]
    controls = bg_mobile.camera_controls({n: f"border{n}" for n in ("X1", "X2", "Z1", "Z2")})
    return [
        entity(id="cam", name="Main Camera", tag="MainCamera", position=vec(*c["position"]),
               rotation=vec(c["pitch"], 0, 0),
               components=[{"type": "Camera", "fields": {"fieldOfView": c["fov"], "backgroundColor": SKY}}] + controls),
        entity(id="border", name="Camera border", children=border),
    ]


def ground_entity(level):
    fields = {"size": vec(*FIELD), "cells": FIELD_CELLS, "hillRadius": 0,
              "hillTops": [vec(x, h, z) for x, z, _, h in level.hills],
              "hillRadii": [num(r) for _, _, r, _ in level.hills],
              "model": "ground/" + level.name}
    if level.river:
        r = level.river
        fields.update({"riverWidth": num(r.width), "riverZ": num(r.z), "riverBend": num(r.bend),
                       "riverBends": num(r.bends), "riverDepth": RIVER_DEPTH,
                       "bridges": [num(b) for b in r.bridges], "bridgeWidth": BRIDGE_WIDTH})
    # The land beyond the ground: four strips around it, a little lower, so that the camera never sees the edge
    # of the world; none lies over the river's water.
    w, d = FIELD
    far = 400
    grass = [0.33, 0.52, 0.24, 1]  # the flat meadow of the ground's own model
    strips = []
    lap = 2  # the strips reach under the ground's edge, so no slit shows between them
    for sx, sz, px, pz in ((w + 2 * far, far, 0, d / 2 + far / 2 - lap), (w + 2 * far, far, 0, -d / 2 - far / 2 + lap),
                           (far, d, w / 2 + far / 2 - lap, 0), (far, d, -w / 2 - far / 2 + lap, 0)):
        strips.append({"name": "Land", "position": vec(px, -0.05, pz), "rotation": [90, 0, 0], "scale": vec(sx, sz, 1),
                       "components": [{"type": "MeshRenderer", "fields": {"mesh": "quad", "material": {"color": grass},
                                                                           "castShadows": False}}]})
    if level.river:
        # Where the river leaves the field the eye looks along its bed: water lies under everything there.
        strips.append({"name": "Water", "position": vec(0, -RIVER_DEPTH - 0.05, 0), "rotation": [90, 0, 0],
                       "scale": vec(w + 2 * far, d, 1),
                       "components": [{"type": "MeshRenderer",
                                       "fields": {"mesh": "quad", "material": {"color": [0.2, 0.42, 0.62, 1]},
                                                  "castShadows": False}}]})
    # The ground and the land around it take shadows but cast none: their low hills would cost a shadow map's
    # every texel for a shade few would see.
    return entity(id="ground", name="Ground", tag="Battle ground",
                  components=[{"type": "GroundMesh", "fields": fields}, {"type": "MeshCollider"},
                              {"type": "SkinnedMeshRenderer",
                               "fields": {"model": "ground/" + level.name, "castShadows": False}}],
                  children=strips)


def bridge_entities(level):
    if not level.river:
        return []
    r = level.river
    out = []
    for i, b in enumerate(r.bridges):
        z = river_centre(r, b)
        span = r.width + 5
        parts = [box_look("Deck", (BRIDGE_WIDTH - 0.6, 0.3, span), WOOD, (0, 0.12, 0))]
        for side in (-1, 1):
            parts.append(box_look("Rail", (0.25, 0.7, span), [0.36, 0.24, 0.13, 1],
                                  (side * (BRIDGE_WIDTH / 2 - 0.45), 0.55, 0)))
            for end in (-1, 1):
                parts.append(box_look("Post", (0.45, 1.1, 0.45), [0.33, 0.22, 0.12, 1],
                                      (side * (BRIDGE_WIDTH / 2 - 0.45), 0.55, end * span / 2)))
        out.append(entity(id=f"bridge{i}", name="Bridge", position=vec(b, 0, z), children=parts))
    return out


def walk_area_entity():
    return entity(id="area", name="WalkArea",
                  components=[{"type": "WalkArea", "fields": {"center": [0, 0, 0], "area": vec(*WALK_AREA)}}])


def castle_entities(level, tag, lives):
    enemy = tag == "Enemy Castle"
    facing = -1 if enemy else 1          # the way the castle's front looks
    gate_z = CASTLE_Z if enemy else -CASTLE_Z
    prefix = "e" if enemy else "p"
    out = []
    for part in CASTLE_PARTS:
        castle = {"lives": num(round(lives * part.share)), "fracture": f"battleground/castle/{part.kind}_fracture"}
        out.append(entity(id=prefix + part.name.lower().replace(" ", ""), template=f"battleground/castle/{part.kind}",
                          name=part.name, tag=tag, position=vec(part.x * facing, 0, gate_z - facing * part.behind),
                          rotation=[0, 180 if enemy else 0, 0],
                          components=[{"type": "Castle", "fields": castle},
                                      {"type": "SkinnedMeshRenderer", "fields": {"material": {"color": SIDE_COLOUR[tag]}}}]))
    return out


def spawn_entities(level):
    return [entity(id=f"spawn{i}", name=f"Spawn {chr(65 + i)}", tag="Enemy spawn position",
                   position=vec(x, 0, SPAWN_Z), rotation=[0, 180, 0])
            for i, x in enumerate(level.waves.points)]


def spawner_entity(level):
    w = level.waves
    fields = {"enemies": [f"battleground/{kind}_enemy" for kind in w.enemies], "startEnemyCount": w.start,
              "extraEnemiesPerWave": w.extra, "startWait": w.start_wait, "spawnWait": w.spawn_wait,
              "waveWait": w.wave_wait, "randomSpawnPositions": w.random_points}
    return entity(id="waves", name="EnemySpawner", components=[{"type": "EnemySpawner", "fields": fields}])


def tree_entities(level):
    """Woods along both sides of the field, off the walk area: looks only, nothing walks into them."""
    if not level.trees:
        return []
    seed = level.trees * 7919
    out = []
    for i in range(14):
        seed = (seed * 1103515245 + 12345) % (1 << 31)
        side = -1 if i % 2 == 0 else 1
        x = side * (WALK_AREA[0] / 2 + 4 + (seed % 900) / 100)
        z = -40 + (i // 2) * 12 + (seed // 900 % 600) / 100
        tall = 1 + (seed // 540000 % 50) / 100
        out.append(entity(name="Tree", position=vec(x, 0, z), children=[
            box_look("Trunk", (0.6, 1.2 * tall, 0.6), [0.4, 0.27, 0.15, 1], (0, 1.2 * tall, 0), mesh="cylinder"),
            box_look("Crown", (3.2, 3.6 * tall, 3.2), [0.2, 0.4, 0.18, 1], (0, 3.6 * tall, 0), mesh="sphere")]))
    return out


# Every level's match screen and manager are one template instance; the level adds its mission and troops.
def manager_entity(level):
    destroy, kill, seconds = level.mission
    manager = {"destroyCastle": destroy, "killEnemies": kill, "timeSeconds": seconds}
    troops = [{"deployableTroops": f"battleground/{kind}_player", "troopCosts": TROOPS[kind],
               "buttonImage": bg_shop.button_image(kind)} for kind in bg_shop.troops_of(level)]
    characters = {"troops": troops, "bombLoadingSpeed": level.bomb_loading, "BombRange": level.bomb_range}
    keys = {"id": "manager", "template": SCREEN_TEMPLATE,
            "components": [{"type": "Manager", "fields": manager}, {"type": "CharacterManager", "fields": characters}]}
    words = {"startPanelTitle": f"Level {level.number}", "briefing": mission_text(level), "hint": mission_hint(level)}
    keys["overrides"] = {ident: {"components": [{"type": "UiText", "fields": {"text": value}}]}
                         for ident, value in words.items()}
    keys["overrides"].update(bg_shop.manager_overrides(level))
    return entity(**keys)


def mission_text(level):
    """The mission in the words the match manager writes on the mission panel."""
    destroy, kill, seconds = level.mission
    if destroy:
        return "Destroy castle of the opponent"
    if kill <= 0:
        return f"Battle at least {seconds} seconds."
    if seconds <= 0:
        return f"Kill {kill} enemies."
    return f"- Kill {kill} enemies. \n- Battle at least {seconds} seconds."


def mission_hint(level):
    destroy, kill, seconds = level.mission
    if destroy:
        return "Bring down every wall, tower and the keep before your castle falls."
    if kill > 0 and seconds > 0:
        return "Your castle must stand until both are done."
    if kill > 0:
        return "Your castle must stand until the last of them falls."
    return "Hold your castle until the time is up."


def scene_text(level):
    entities = (camera_entities() + [entity(**sun_fields())] + [ground_entity(level)] + bridge_entities(level) + [walk_area_entity()] +
                castle_entities(level, "Player Castle", level.player_castle) +
                castle_entities(level, "Enemy Castle", level.enemy_castle) + spawn_entities(level) +
                [spawner_entity(level)] + tree_entities(level) + [manager_entity(level)] + bg_shop.shop_entities(level))
    text = '{"entities": [\n' + ",\n".join(entities) + "\n]}\n"
    json.loads(text)  # never write a file the game cannot read
    return text


# ---------------------------------------------------------------------------------------------------------------
# The match screen: one screen canvas, laid out for 1280 x 720 and scaled with the screen's height, so a wider
# phone screen (2340 x 1080) only spreads the corners apart.
# ---------------------------------------------------------------------------------------------------------------

PANEL_HEIGHT = 156       # the unit panel along the screen's foot
UNIT_BUTTON_SCALE = 0.8  # a unit button (150 x 176) fits the panel at this scale
MINIMAP_TEXTURE = "minimap"
MINIMAP_SIZE = 46        # half the height of the minimap's view of the field, in metres
INK = [1, 0.95, 0.84, 1]
DARK_INK = [0.25, 0.15, 0.07, 1]
GOLD = [1, 0.83, 0.3, 1]
PANEL = [0.1, 0.08, 0.06, 0.72]
PARCHMENT = [0.96, 0.9, 0.76, 1]
PLAYER_BLUE = [0.27, 0.52, 0.95, 1]
ENEMY_RED = [0.88, 0.24, 0.18, 1]
GREEN = [0.45, 0.9, 0.4, 1]
WARN = [1, 0.35, 0.25, 1]


def rect(anchor_min, anchor_max, pivot, position, size):
    return {"type": "UiRect", "fields": {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
                                         "pivot": list(pivot), "anchoredPosition": list(position),
                                         "sizeDelta": list(size)}}


def at(anchor, position, size, pivot=None):
    """A rect pinned to one point of its parent (0..1 on each axis)."""
    return rect(anchor, anchor, pivot or anchor, position, size)


def fill(margin=0):
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-2 * margin, -2 * margin))


def image(colour, sprite="", raycast=True, **extra):
    fields = {"color": colour, "raycastTarget": raycast}
    if sprite:
        fields["sprite"] = sprite
    fields.update(extra)
    return {"type": "UiImage", "fields": fields}


def text(words, size, colour=INK, alignment="middleCenter", bold=False):
    return {"type": "UiText", "fields": {"text": words, "fontSize": size, "color": colour, "alignment": alignment,
                                         "bold": bold}}


def outline(colour=(0, 0, 0, 0.6), distance=(1.5, -1.5)):
    return {"type": "UiOutline", "fields": {"effectColor": list(colour), "effectDistance": list(distance)}}


def node(name, components, children=(), ident=None, active=True):
    n = {"name": name, "components": components}
    if ident:
        n["id"] = ident
    if not active:
        n["active"] = False
    if children:
        n["children"] = list(children)
    return n


def label(name, words, size, colour=INK, alignment="middleCenter", bold=False, r=None, ident=None, shadow=True):
    comps = [r or fill(), text(words, size, colour, alignment, bold)]
    if shadow:
        comps.append(outline())
    return node(name, comps, ident=ident)


def call(method, component="Manager", argument=None):
    b = {"target": "root", "component": component, "method": method}
    if argument is not None:
        b["argument"] = argument
    return b


def button(name, words, r, on_click, sprite="button", size=22, ident=None, colour=(1, 1, 1, 1), active=True):
    comps = [r, image(list(colour), sprite)]
    comps.append({"type": "UiButton", "fields": {"onClick": on_click}} if on_click else {"type": "UiButton"})
    # Light letters on wood, dark ones on parchment.
    ink = DARK_INK if sprite == "button_parchment" else INK
    return node(name, comps, [label("Label", words, size, ink, bold=True, shadow=ink is INK)], ident=ident,
                active=active)


def tap_sfx():
    return [call("playSfx", argument="menu_tap")]


def strength_block(side, anchor_x, colour, caption):
    """A castle's strength: its caption, the bar and the number in it."""
    x_pivot = 1 if anchor_x < 0.5 else 0
    offset = -12 if anchor_x < 0.5 else 12
    return node(f"{side} castle strength", [at((0.5, 1), (offset, -10), (300, 54), (x_pivot, 1)),
                                            image(PANEL, raycast=False)], [
        label("Caption", caption, 15, INK, "upperCenter", True, rect((0, 0), (1, 1), (0.5, 1), (0, -4), (0, 0))),
        node(f"{side} castle strength bar back",
             [rect((0, 0), (1, 0), (0.5, 0), (0, 8), (-20, 20)), image([0.05, 0.05, 0.05, 0.9], raycast=False)], [
                 node(f"{side} castle strength bar",
                      [fill(2), image(colour, raycast=False, fillMethod="horizontal", fillAmount=1,
                                      fillOrigin=1 if anchor_x < 0.5 else 0)]),
                 label(f"{side} castle strength text", "0", 15, INK, bold=True)])])


def game_panel():
    children = [
        # Gold, top left.
        node("Gold box", [at((0, 1), (12, -10), (290, 54)), image(PANEL, raycast=False)], [
            node("Coin", [at((0, 0.5), (10, 0), (38, 38), (0, 0.5)), image([1, 1, 1, 1], "badge_gold", raycast=False)]),
            label("gold text", "Your Gold: 500", 22, GOLD, "middleLeft", True,
                  rect((0, 0), (1, 1), (0, 0.5), (56, 0), (-62, 0))),
        ]),
        label("added gold text", "+100", 22, GREEN, "middleLeft", True, at((0, 1), (64, -70), (200, 30))),
        node("gold warning", [at((0.5, 0.5), (0, 150), (420, 56)), image([0.35, 0.05, 0.03, 0.85], raycast=False)],
             [label("Text", "Not enough gold!", 26, [1, 0.9, 0.85, 1], bold=True)]),
        strength_block("Player", 0.25, PLAYER_BLUE, "Your castle"),
        strength_block("Enemy", 0.75, ENEMY_RED, "Enemy castle"),
        # Top right: surrender and the minimap.
        button("Surrender button", "Surrender", at((1, 1), (-12, -10), (150, 52)),
               tap_sfx() + [call("surrender")], sprite="button_parchment", size=18),
        button("Show/hide minimap", "+", at((1, 1), (-170, -10), (52, 52)),
               tap_sfx() + [call("showHideMinimap")], size=30),
        bg_settings_menu.gear_button("Settings button", at((1, 1), (-232, -10), (52, 52))),
        node("Minimap", [at((1, 1), (-12, -72), (250, 170)), image([0.05, 0.07, 0.05, 0.85], raycast=False)], [
            node("Minimap view", [fill(4), {"type": "UiRawImage", "fields": {"texture": MINIMAP_TEXTURE,
                                                                             "raycastTarget": False}}],
                 ident="minimapView"),
            node("Minimap zoom", [rect((0, 0), (0, 1), (1, 0.5), (-6, 0), (22, -12)),
                                  {"type": "UiSlider", "fields": {
                                      "minValue": 15, "maxValue": 60, "value": MINIMAP_SIZE,
                                      "direction": "bottomToTop",
                                      "fillColor": [0.85, 0.7, 0.35, 1], "backgroundColor": [0.12, 0.1, 0.08, 0.9],
                                      "onValueChanged": [call("setMinimapSize")]}}],
                 ident="minimapZoom"),
        ], ident="minimap"),
        # The unit count under the strengths.
        label("Amount of units label", "Player Units: 0  |  Enemy Units: 0  |  Selected Units: 0", 15, INK,
              bold=False, r=at((0.5, 1), (0, -70), (620, 24))),
        # Bottom: the unit panel, its toggle, the selection and the bomb.
        button("Show/hide units", "-", at((0, 0), (12, PANEL_HEIGHT + 8), (52, 44)), tap_sfx() + [call("showHideUnits")],
               size=30),
        node("Character panel", [rect((0, 0), (1, 0), (0.5, 0), (0, 0), (0, PANEL_HEIGHT)), image(PANEL, raycast=True)], [
            node("Edge", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 3)), image([0.85, 0.68, 0.32, 0.9], raycast=False)]),
            # The unit buttons are built here in a row, at four fifths of their own size.
            dict(node("Character buttons", [rect((0, 0), (1, 1), (0, 0.5), (16, 0), (-340, -12))]),
                 scale=[UNIT_BUTTON_SCALE, UNIT_BUTTON_SCALE, 1]),
            button("Character selection button", "Select", at((1, 0.5), (-178, 0), (140, 112), (1, 0.5)),
                   tap_sfx() + [call("selectCharacters", "CharacterManager")], size=22),
            button("Bomb button", "Bomb", at((1, 0.5), (-16, 0), (140, 112), (1, 0.5)),
                   tap_sfx() + [call("placeBomb", "CharacterManager")], size=22),
        ]),
    ]
    # The bomb's loading bar sits inside its button, along its foot.
    bomb = children[-1]["children"][-1]
    bomb["children"].append(node("Loading bar back", [rect((0, 0), (1, 0), (0.5, 0), (0, 12), (-28, 14)),
                                                      image([0.05, 0.05, 0.05, 0.9], raycast=False)], [
        node("Loading bar", [fill(2), image([0, 1, 1, 1], raycast=False, fillMethod="horizontal", fillAmount=0)])]))
    return node("Game panel", [fill()], children, ident="gamePanel")


def dialog(name, title, title_colour, lines, buttons, ident=None, group=False):
    """A parchment board in the middle of a dimmed screen."""
    board_children = [label("Title", title, 44, title_colour, bold=True, ident=ident + "Title",
                            r=rect((0, 1), (1, 1), (0.5, 1), (0, -30), (-40, 64)))]
    board_children += lines
    width = 560
    for i, (bname, words, clicks, sprite) in enumerate(buttons):
        x = (i - (len(buttons) - 1) / 2) * 220
        board_children.append(button(bname, words, rect((0.5, 0), (0.5, 0), (0.5, 0), (x, 30), (200, 76)),
                                     clicks, sprite=sprite, size=26))
    components = [fill(), image([0, 0, 0, 0.45], raycast=True)]
    if group:
        components.append({"type": "UiCanvasGroup", "fields": {"alpha": 1}})
    return node(name, components, [
        node("Board", [at((0.5, 0.5), (0, 0), (width, 400)), image(PARCHMENT, "panel_wide")], board_children)],
        ident=ident)


def start_panel():
    start = tap_sfx() + [call("startGame")]
    # The level writes its own briefing; the manager writes the mission into "Mission text", on the panel that
    # the "?" button opens over the briefing.
    mission = node("Mission", [rect((0, 0), (1, 1), (0.5, 0.5), (0, -4), (-60, -196)),
                               image([0.93, 0.86, 0.7, 1], raycast=True)],
                   [label("Mission text", "", 28, DARK_INK, bold=True, shadow=False)], ident="mission")
    lines = [
        label("Mission caption", "Your mission", 22, [0.45, 0.28, 0.12, 1], bold=True, shadow=False,
              r=rect((0, 1), (1, 1), (0.5, 1), (0, -92), (0, 30))),
        label("Briefing", "", 28, DARK_INK, bold=True, shadow=False, ident="briefing",
              r=rect((0, 0), (1, 1), (0.5, 0.5), (0, 18), (-70, -230))),
        label("Hint", "", 18, [0.4, 0.27, 0.14, 1], shadow=False, ident="hint",
              r=rect((0, 0), (1, 0), (0.5, 0), (0, 118), (-80, 30))),
        mission,
    ]
    panel = dialog("Start panel", "Battle", [0.55, 0.16, 0.08, 1], lines,
                   [("Start button", "Start", start, "button")], ident="startPanel", group=True)
    # The mission can be opened again from the board's corner ("?").
    board = panel["children"][0]
    board["children"].append(button("Mission button", "?", at((1, 1), (-18, -18), (52, 52)),
                                    tap_sfx() + [call("openMissionPanel")], size=28))
    board["children"].append(bg_shop.units_button())
    board["children"].append(bg_settings_menu.gear_button("Settings button", at((0, 1), (18, -18), (52, 52))))
    return panel


def result_panel(name, ident, title, colour, message, emblem):
    lines = [label("Message", message, 26, DARK_INK, shadow=False,
                   r=rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, -36 if emblem else 10), (480, 40)))]
    if emblem:
        lines.insert(0, node("Emblem", [at((0.5, 0.5), (0, 52), (104, 104)),
                                        image([1, 1, 1, 1], emblem, raycast=False, preserveAspect=True)]))
    return dialog(name, title, colour, lines, [
        ("Restart button", "Restart", tap_sfx() + [call("restart")], "button"),
        ("Leave button", "Levels", tap_sfx() + [call("endGame")], "button_parchment")], ident=ident)


def match_screen_template():
    canvas = node("Match screen", [
        {"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": 10, "scaleMode": "scaleWithScreenSize",
                                      "referenceResolution": [1280, 720], "matchWidthOrHeight": 1}}],
        [game_panel(), start_panel(),
         result_panel("Victory panel", "victoryPanel", "Victory!", [0.2, 0.45, 0.12, 1], "The field is yours.", "badge_gold"),
         result_panel("Game over panel", "gameOverPanel", "Defeat", [0.6, 0.1, 0.06, 1], "Your castle has fallen.", None),
         bg_shop.gem_label()])
    world = [
        # The move marker and the bomb's range light, found by name.
        {"template": "battleground/ui/moveMarker"},
        # The minimap's camera looks straight down on the field, the enemy's side at the top of its picture.
        {"name": "Minimap camera", "position": [0, 90, 0], "rotation": [90, 0, 0],
         "components": [{"type": "Camera", "fields": {
             "orthographic": True, "orthographicSize": MINIMAP_SIZE, "backgroundColor": [0.2, 0.32, 0.16, 1],
             "targetTexture": MINIMAP_TEXTURE, "targetSize": [300, 200], "targetInterval": 2}}]},
        {"template": "battleground/ui/bombRange"},
        bg_settings_menu.instance(),
    ]
    root = {"id": "root", "name": "Manager",
            "components": [{"type": "AudioSource"}],
            "children": [canvas] + world}
    root["components"] = [
        {"type": "CharacterManager", "fields": {"button": "battleground/ui/unitButton",
                                                "newUnitEffect": "battleground/ui/newUnitEffect",
                                                "bombExplosion": "battleground/ui/bombExplosion",
                                                "highlightSelectedButton": True, "buttonHighlight": [1, 0.85, 0.2, 1],
                                                "deselectKey": "X"}},
        {"type": "AudioSource"}]
    root["components"].insert(0, {"type": "Manager", "fields": {
        "menuTapSfx": "menu_tap", "fadespeed": 2.5, "Minimap": "minimap", "minimapZoomSlider": "minimapZoom"}})
    return json.dumps({"entities": [root]}, indent=1) + "\n"


# ---------------------------------------------------------------------------------------------------------------
# Files
# ---------------------------------------------------------------------------------------------------------------


def build_list_text(path, names):
    with open(path, encoding="utf-8") as f:
        build = json.load(f)
    listed = build.get("scenes", [])
    build["scenes"] = listed + [n for n in names if n not in listed]
    return json.dumps(build, indent=2) + "\n"


def outputs():
    for i, level in enumerate(LEVELS):
        check_level(level, i)
        bg_shop.check(level)
    files = {os.path.join(ASSETS, "templates", *SCREEN_TEMPLATE.split("/")) + ".json": match_screen_template(),
             os.path.join(ASSETS, "templates", *bg_mobile.MOBILE_TEMPLATE.split("/")) + ".json":
                 bg_mobile.mobile_template()}
    files.update(bg_shop.outputs(ASSETS))
    files.update(bg_settings_menu.outputs(ASSETS))
    for level in LEVELS:
        files[os.path.join(ASSETS, "scenes", level.name + ".json")] = scene_text(level)
    build = os.path.join(ASSETS, "scenes", "build.json")
    files[build] = build_list_text(build, [level.name for level in LEVELS])
    return files


def main(argv):
    return generated_files.write_or_check(outputs(), argv, "apps/tools/make_battleground_levels.py", os.path.join(ASSETS, ".."))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
