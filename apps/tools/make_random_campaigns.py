#!/usr/bin/env python3
"""Writes random campaign levels for playing the campaign bot on maps nobody tuned it on.

Run from anywhere: python3 apps/tools/make_random_campaigns.py --seed 1 --count 200 --out DIR
Map i of a seed is the same whatever --count is, so a map that plays badly can be written again alone with
--first i --count 1. Each map has 10 to 40 bases, ground and aerial, fortifications 1 to 3, two-way roads that
run clear of every other base, the player's start at one end, one to three opponents' starts at the other, and
on some maps outlanders and enemy backup waves. The scenes are laid out, checked and written by the campaign's
own level writer (make_campaign_levels.py), so they load like the shipped levels; they are not added to the
build list: play them with --scene-file.
"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_campaign_levels as levels  # noqa: E402

FEWEST_BASES, MOST_BASES = 10, 40
AERIAL_SHARE = 0.2
FORTIFICATION_WEIGHTS = [(1, 0.6), (2, 0.28), (3, 0.12)]
CAPACITY_WEIGHTS = [(20, 0.2), (30, 0.3), (40, 0.25), (60, 0.15), (100, 0.1)]
OUTLANDER_SHARE = 0.35
WAVES_SHARE = 0.25

# Room for every base and its roads: the campaign levels give a small base about 10 square units, 1.3 times the
# square its disc and gap span.
AREA_PER_SPAN = 1.3
MAP_ASPECT = 16 / 9
# Discs at least this far apart (edge to edge), so that roads find a way between them.
BASE_GAP = 1.0
# Roads join bases at most this many typical spacings apart; a road must keep this far off third bases.
ROAD_REACH = 2.3
ROAD_CLEARANCE = 0.15
EXTRA_ROAD_CHANCE = 0.55
PLACEMENT_TRIES = 3000
LAYOUT_TRIES = 200


def weighted(rng, table):
    roll = rng.random() * sum(w for _, w in table)
    for value, weight in table:
        roll -= weight
        if roll <= 0:
            return value
    return table[-1][0]


def disc_radius(capacity):
    return next(d for cap, d in levels.DISC_DIAMETERS if capacity <= cap) / 2


def place_bases(rng, count):
    """Positions by dart throwing in a rectangle sized for the discs; None when they do not all fit."""
    capacities = [weighted(rng, CAPACITY_WEIGHTS) for _ in range(count)]
    area = sum(AREA_PER_SPAN * (2 * disc_radius(c) + BASE_GAP) ** 2 for c in capacities)
    width = math.sqrt(area * MAP_ASPECT)
    depth = width / MAP_ASPECT
    placed = []
    for capacity in capacities:
        radius = disc_radius(capacity)
        for _ in range(PLACEMENT_TRIES):
            x, z = rng.uniform(-width / 2, width / 2), rng.uniform(-depth / 2, depth / 2)
            if all(math.hypot(x - px, z - pz) >= radius + pr + BASE_GAP for px, pz, pr, _ in placed):
                placed.append((round(x, 2), round(z, 2), radius, capacity))
                break
        else:
            return None
    return placed


def segments_cross(a, b, c, d):
    """Whether segment ab crosses segment cd away from their ends."""
    def orient(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    d1, d2 = orient(c, d, a), orient(c, d, b)
    d3, d4 = orient(a, b, c), orient(a, b, d)
    return d1 * d2 < 0 and d3 * d4 < 0


def road_is_clear(bases, a, b):
    """The same test the level writer makes: the road's curve keeps off every third base, both ways."""
    for start, end in ((a, b), (b, a)):
        points = [(start.x, start.z)] + levels.road_points(start, end)
        samples = [(p[0] + (q[0] - p[0]) * i / 10, p[1] + (q[1] - p[1]) * i / 10)
                   for p, q in zip(points, points[1:]) for i in range(11)]
        for other in bases:
            if other.node in (a.node, b.node):
                continue
            if min(math.hypot(x - other.x, z - other.z) for x, z in samples) < other.radius + ROAD_CLEARANCE:
                return False
    return True


def make_roads(rng, bases):
    """A connected set of two-way roads that neither cross bases nor each other: the shortest clear roads that
    join the map together first, then some of the other short clear roads. None when the map cannot be joined."""
    spacing = math.sqrt(AREA_PER_SPAN) * (2 * disc_radius(30) + BASE_GAP)
    candidates = []
    for i, a in enumerate(bases):
        for b in bases[i + 1:]:
            length = math.hypot(a.x - b.x, a.z - b.z)
            if length <= ROAD_REACH * spacing and road_is_clear(bases, a, b):
                candidates.append((length, a, b))
    candidates.sort(key=lambda c: c[0])
    group = {b.node: b.node for b in bases}

    def root(n):
        while group[n] != n:
            group[n] = group[group[n]]
            n = group[n]
        return n

    roads = []

    def crosses(a, b):
        return any(segments_cross((a.x, a.z), (b.x, b.z), (c.x, c.z), (d.x, d.z))
                   for c, d in roads if not {a.node, b.node} & {c.node, d.node})

    rest = []
    for _, a, b in candidates:
        if root(a.node) != root(b.node) and not crosses(a, b):
            group[root(a.node)] = root(b.node)
            roads.append((a, b))
        else:
            rest.append((a, b))
    if len({root(b.node) for b in bases}) != 1:
        return None
    for a, b in rest:
        if rng.random() < EXTRA_ROAD_CHANCE and not crosses(a, b):
            roads.append((a, b))
    return roads


def hops_from(start, bases, roads):
    neighbours = {b.node: [] for b in bases}
    for a, b in roads:
        neighbours[a.node].append(b.node)
        neighbours[b.node].append(a.node)
    hops, frontier = {start: 0}, [start]
    while frontier:
        nxt = []
        for n in frontier:
            for m in neighbours[n]:
                if m not in hops:
                    hops[m] = hops[n] + 1
                    nxt.append(m)
        frontier = nxt
    return hops


def assign_sides(rng, bases, roads, with_outlanders):
    """The player starts at the left end; the opponents start as far from it as the roads go, the outlanders
    (when there are any) in the middle distance."""
    player = min(bases, key=lambda b: (b.x, b.node))
    player.side = "captured"
    hops = hops_from(player.node, bases, roads)
    starts = rng.randint(1, 3)
    if with_outlanders:
        starts = max(starts, 2)
    outlanders = rng.randint(1, starts - 1) if with_outlanders else 0
    far = sorted((b for b in bases if b is not player), key=lambda b: (-hops[b.node], -b.x, b.node))
    furthest = hops[far[0].node]
    for b in far[:starts - outlanders]:
        b.side = "enemy"
    # Outlanders take bases half to two thirds of the way across, never next to the player.
    middle = [b for b in far[starts - outlanders:] if 2 <= hops[b.node] and 0.4 * furthest <= hops[b.node] <= 0.75 * furthest]
    if len(middle) < outlanders:
        middle = [b for b in far[starts - outlanders:] if hops[b.node] >= 2]
    if len(middle) < outlanders:
        return False
    for b in rng.sample(middle, outlanders):
        b.side = "outlander"
    return True


def fill_bases(rng, bases):
    """Types, fortifications, garrisons and growth. Neutral garrisons run from a few units to a full base, most
    of them small; the opponents start stronger than the player but grow more slowly."""
    for b in bases:
        b.kind = "aerial" if b.side != "captured" and rng.random() < AERIAL_SHARE else "ground"
        b.fortification = 1 if b.side == "captured" else weighted(rng, FORTIFICATION_WEIGHTS)
        if b.side == "captured":
            b.capacity = max(b.capacity, 30)
            b.start, b.production = rng.randint(15, 20), 1.0
        elif b.side == "enemy":
            b.capacity = max(b.capacity, 30)
            b.start, b.production = rng.randint(10, min(b.capacity, 40)), round(rng.uniform(0.7, 0.9), 1)
        elif b.side == "outlander":
            b.start, b.production = rng.randint(8, min(b.capacity, 30)), round(rng.uniform(0.7, 0.9), 1)
        else:
            b.start, b.production = round(rng.triangular(2, b.capacity, 0.25 * b.capacity)), 1.0


def base_table(bases):
    code = {"captured": "P", "enemy": "E", "outlander": "O", "neutral": "N"}
    return "\n".join(f"{b.node} {code[b.side]} {b.kind[0].upper()} {b.fortification} {b.capacity} {b.start} "
                     f"{b.production} {b.x} {b.z}" for b in bases)


def make_level(seed, index):
    """The level for map `index` of `seed`; the same arguments always give the same level."""
    rng = random.Random(f"campaign map {seed} {index}")
    count = rng.randint(FEWEST_BASES, MOST_BASES)
    with_outlanders = rng.random() < OUTLANDER_SHARE
    with_waves = rng.random() < WAVES_SHARE
    for _ in range(LAYOUT_TRIES):
        placed = place_bases(rng, count)
        if placed is None:
            continue
        bases = [levels.Base(i + 1, "neutral", "ground", 1, cap, 0, 1.0, x, z)
                 for i, (x, z, _, cap) in enumerate(placed)]
        roads = make_roads(rng, bases)
        if roads is None or not assign_sides(rng, bases, roads, with_outlanders):
            continue
        fill_bases(rng, bases)
        # A road between two aerial bases is never walked, and an aerial base with no ground neighbour would
        # have no road leading to it: the level writer refuses both, so such a layout is thrown away.
        kept = [(a, b) for a, b in roads if "ground" in (a.kind, b.kind)]
        road_text = " ".join(f"{a.node}-{b.node}" for a, b in kept)
        waves = None
        if with_waves:
            first = rng.randint(10, 16)
            waves = levels.Waves(rng.randint(70, 110), rng.randint(22, 35),
                                 [first + 4 * i for i in range(rng.randint(2, 5))])
        enemy = levels.Commander(round(rng.uniform(3.0, 6.0), 1), round(rng.uniform(0.05, 0.15), 2), waves)
        outlander = (levels.Commander(round(rng.uniform(3.5, 5.0), 1), round(rng.uniform(0.1, 0.2), 2))
                     if with_outlanders else None)
        level = levels.Level(f"RandomMap_{seed}_{index:04d}", base_table(bases), road_text, enemy, outlander,
                             60 + 8 * count)
        try:
            return level, levels.scene_text(level)
        except ValueError:
            continue
    raise RuntimeError(f"map {index} of seed {seed}: no layout worked in {LAYOUT_TRIES} tries")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1, help="seed of the set of maps (default 1)")
    parser.add_argument("--count", type=int, default=10, help="how many maps (default 10)")
    parser.add_argument("--first", type=int, default=1, help="number of the first map (default 1)")
    parser.add_argument("--out", required=True, help="folder to write the maps to")
    parser.add_argument("--quiet", action="store_true", help="do not list the maps written")
    args = parser.parse_args()
    if args.count < 0 or args.first < 1:
        parser.error("--count must be 0 or more and --first 1 or more")
    os.makedirs(args.out, exist_ok=True)
    for index in range(args.first, args.first + args.count):
        level, text = make_level(args.seed, index)
        path = os.path.join(args.out, level.name + ".json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        if not args.quiet:
            bases = levels.parse_bases(level)
            sides = {s: sum(b.side == s for b in bases) for s in ("enemy", "outlander")}
            aerial = sum(b.kind == "aerial" for b in bases)
            print(f"{path}: {len(bases)} bases ({aerial} aerial), {sides['enemy']} enemy and "
                  f"{sides['outlander']} outlander starts{', waves' if level.enemy.waves else ''}")


if __name__ == "__main__":
    main()
