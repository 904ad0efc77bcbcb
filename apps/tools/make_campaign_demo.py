#!/usr/bin/env python3
"""Writes assets/scenes/campaign_demo.json, the small campaign level that shows every kind of base.

Run from anywhere: python3 apps/tools/make_campaign_demo.py
Paths are laid out from the base positions, so moving a base here moves its roads with it.
"""
import json
import math
import os

# id, side, type, fortification, capacity, starting population, production speed, position (x, z)
BASES = [
    (1, "captured", "ground", 1, 30, 15, 1.0, (-8, -3)),
    (2, "captured", "aerial", 1, 60, 20, 0.8, (-8, 3)),
    (3, "neutral", "ground", 1, 20, 8, 1.0, (-3, 0)),
    (4, "neutral", "aerial", 2, 100, 25, 1.0, (2, 4)),
    (5, "enemy", "ground", 2, 60, 25, 0.8, (7, -3)),
    (6, "enemy", "aerial", 3, 150, 40, 0.6, (8, 3)),
    (7, "outlander", "ground", 3, 45, 18, 0.7, (2, -5)),
    (8, "outlander", "aerial", 2, 40, 12, 0.7, (-2, 5.5)),
]

# Directed roads between ground bases (and from ground bases to aerial ones). 1 -> 7 has no way back.
ROADS = [(1, 3), (3, 1), (1, 7), (3, 4), (3, 5), (5, 3), (3, 7), (7, 3), (5, 6), (5, 7), (7, 5)]

# Non-player labels get a colour of their own so the numbers read against the discs.
LABEL_COLOURS = {"neutral": [0.15, 0.15, 0.15, 1], "enemy": [1, 0.92, 0.9, 1], "outlander": [0.2, 0.1, 0.0, 1]}

FIRST_WAYPOINT_OFFSET = 1.2  # the first waypoint sits just outside the start base's disc
ROAD_BEND = 0.6              # sideways offset of a road's middle waypoint


def position(node):
    x, z = next(b[7] for b in BASES if b[0] == node)
    return x, z


def waypoints(start, end):
    (sx, sz), (ex, ez) = position(start), position(end)
    dx, dz = ex - sx, ez - sz
    length = math.hypot(dx, dz)
    ux, uz = dx / length, dz / length
    # Both directions of one connection share the bend, so the two roads lie on one curve.
    lo, hi = sorted((start, end))
    (lx, lz), (hx, hz) = position(lo), position(hi)
    px, pz = -(hz - lz), hx - lx
    plen = math.hypot(px, pz)
    mid = ((sx + ex) / 2 + px / plen * ROAD_BEND, (sz + ez) / 2 + pz / plen * ROAD_BEND)
    first = (sx + ux * FIRST_WAYPOINT_OFFSET, sz + uz * FIRST_WAYPOINT_OFFSET)
    return [first, mid, (ex, ez)]


def num(v):
    v = round(v, 2)
    return int(v) if v == int(v) else v


def dump(value):
    return json.dumps(value, separators=(", ", ": "))


def base_entity(node, side, kind, fort, capacity, start, speed, pos):
    reach = [e for s, e in ROADS if s == node] if kind == "ground" else []
    fields = {
        "baseAlliance": side,
        "baseAppliance": kind,
        "nodeID": node,
        "nodesInReach": reach,
        "pathsToNodesInReach": [f"p{node}_{e}" for e in reach],
        "baseCapacity": capacity,
        "baseStartingPopulation": start,
        "baseProductionSpeed": speed,
        "baseFortification": fort,
    }
    # Side and type, then the graph, then growth: one line each.
    groups = [list(fields.items())[:2], list(fields.items())[2:5], list(fields.items())[5:]]
    body = ",\n         ".join(dump(dict(g))[1:-1] for g in groups)
    lines = [f'    {{"id": "b{node}", "template": "campaign/base", "position": {dump([pos[0], 0, pos[1]])},',
             f'     "components": [{{"type": "baseManager", "fields": {{\n         {body}}}}}]']
    if side in LABEL_COLOURS:
        override = {"label": {"components": [{"type": "TextMesh", "fields": {"color": LABEL_COLOURS[side]}}]}}
        lines[-1] += ","
        lines.append(f'     "overrides": {dump(override)}')
    return "\n".join(lines) + "}"


def path_entity(start, end):
    pid = f"p{start}_{end}"
    points = waypoints(start, end)
    fields = {"fromNodeID": start, "toNodeID": end, "waypoints": [f"{pid}_w{i}" for i in range(len(points))],
              "reverseMode": start > end}
    children = ",\n".join(
        f'       {{"id": "{pid}_w{i}", "name": "Waypoint{i}", "position": {dump([num(x), 0, num(z)])}}}'
        for i, (x, z) in enumerate(points))
    return (f'    {{"id": "{pid}", "name": "Path_{start}_{end}",\n'
            f'     "components": [{{"type": "pathManager", "fields": {dump(fields)}}}],\n'
            f'     "children": [\n{children}]}}')


def fixed_entities():
    return [
        '    {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 16, 0], "rotation": [90, 0, 0],\n'
        '     "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]}',
        '    {"id": "background", "name": "Background", "tag": "Deactivator", "position": [0, -0.05, 0],\n'
        '     "components": [{"type": "PlaneCollider", "fields": {"size": [40, 24]}}],\n'
        '     "children": [{"name": "Ground", "rotation": [90, 0, 0], "scale": [40, 24, 1],\n'
        '                   "components": [{"type": "MeshRenderer", "fields": {"mesh": "quad", "material": "campaign_ground"}}]}]}',
        '    {"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]}',
        '    {"id": "ring", "name": "SelectionCircle", "position": [-12, 0.19, 10], "scale": [2.5, 0.001, 1.1],\n'
        '     "components": [{"type": "MeshRenderer", "fields": {"mesh": "disc", "material": "selection_ring"}}]}',
        '    {"id": "touch", "name": "GlobalTouchManager", "tag": "GlobalTouchManager",\n'
        '     "components": [{"type": "globalTouchManager", "fields": {"selectionCircle": "ring"}}]}',
        # The clock sits at the top edge of the view, above every base.
        '    {"id": "clock", "name": "GameClock", "position": [0, 0.3, 8.2], "rotation": [90, 0, 0],\n'
        '     "components": [{"type": "TextMesh", "fields": {"text": "00 : 00", "characterSize": 0.3, "color": [1, 1, 1, 1]}}]}',
        '    {"id": "monitor", "name": "GameManager",\n'
        '     "components": [{"type": "gameManager", "fields": {"checkPeriod": 1, "GUIClockText": "clock"}}]}',
    ]


def main():
    entities = fixed_entities() + [base_entity(*b) for b in BASES] + [path_entity(s, e) for s, e in ROADS]
    text = '{"entities": [\n' + ",\n".join(entities) + "\n]}\n"
    json.loads(text)  # never write a file the game cannot read
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "assets", "scenes", "campaign_demo.json")
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote", os.path.normpath(os.path.relpath(out)))


if __name__ == "__main__":
    main()
