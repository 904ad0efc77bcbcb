"""The online duel's soldiers, their networked effects and the duel's phone panel.

Run from anywhere: python3 apps/tools/duel_units.py [--check]
Every soldier kind is a row of the table below; one template serves both sides, because the master spawns the
soldiers of both players from the same troop list: the side is told at run time, and the soldier colours its
health bar and its cloth with its side's colour. The soldiers wear the battle ground's models and animations.
With --check nothing is written: the run fails, naming the files, when any written file would differ.
"""
import json
import os
import sys

import generated_files

import bg_mobile

ASSETS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets"))

# The duel's four tags, the same values as on the castle template: the parts of each castle and each side's
# soldiers.
CLIENT_CASTLE = "Client castle"
MASTER_CASTLE = "Master castle"
CLIENT_UNIT = "Client unit"
MASTER_UNIT = "Master unit"
# The master's side is red and the client's blue, as the flags of each half are.
MASTER_COLOUR = [0.92, 0.16, 0.12, 1]
CLIENT_COLOUR = [0.14, 0.38, 0.98, 1]
# The cloth before the side is known (a copy's first moments on the client).
NEUTRAL_CLOTH = [0.62, 0.6, 0.56, 1]

DEATH_EFFECT = "duel/fx/death"
SPAWN_EFFECT = "duel/fx/spawn"
BOMB_EFFECT = "duel/fx/bomb"
MOBILE_TEMPLATE = "duel/ui/mobileMultiplayer"


class Kind:
    def __init__(self, template, name, rig, health, damage, reach, castle_reach, speed, stopping, radius=0.4,
                 height=1.9, scale=1.12, archer=False, wizard=False):
        self.template, self.name, self.rig = template, name, rig
        self.health, self.damage, self.reach, self.castle_reach = health, damage, reach, castle_reach
        self.speed, self.stopping, self.radius, self.height, self.scale = speed, stopping, radius, height, scale
        self.archer, self.wizard = archer, wizard


# castle_reach is measured to the middle of a castle part, so it is half a part's width beyond the reach at
# which the soldier strikes its face.
KINDS = [
    Kind("duel/swordsman", "Swordsman", "swordsman", 100, 20, 14, 5, 3.6, 1.5),
    Kind("duel/archer", "Archer", "archer", 60, 12, 20, 14, 3.4, 14, archer=True),
    Kind("duel/heavy", "Heavy", "heavy", 320, 38, 12, 5.5, 2.0, 1.9, radius=0.5, height=2.1),
    Kind("duel/wizard", "Wizard", "wizard", 70, 9, 14, 9, 2.8, 6, height=2.0, wizard=True),
    Kind("duel/skeleton", "Skeleton", "skeleton", 35, 10, 14, 5, 4.2, 1.4, height=1.8, scale=1.0),
]
SKELETONS_PER_SUMMONING = 3
SUMMONING_CHECK_SECONDS = 9


def _rect(anchor_min, anchor_max, size, position=(0, 0)):
    return {"type": "UiRect", "fields": {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
                                         "pivot": [0.5, 0.5], "anchoredPosition": list(position),
                                         "sizeDelta": list(size)}}


def health_bar():
    """The bar's holder faces the camera; the bar, three levels below it, fills with the health left."""
    bar = {"id": "bar", "name": "Healthbar",
           "components": [_rect((0, 0), (1, 1), (0, 0)),
                          {"type": "UiImage", "fields": {"fillMethod": "horizontal", "fillAmount": 1, "fillOrigin": 0,
                                                         "raycastTarget": False}}]}
    area = {"id": "fillArea", "name": "Fill area", "components": [_rect((0, 0), (1, 1), (-0.06, -0.06))],
            "children": [bar]}
    frame = {"id": "frame", "name": "Frame",
             "components": [_rect((0, 0), (1, 1), (0, 0)),
                            {"type": "UiImage", "fields": {"color": [0.08, 0.08, 0.08, 0.85],
                                                           "raycastTarget": False}}],
             "children": [area]}
    return {"id": "health", "name": "Health", "position": [0, 2.45, 0],
            "components": [{"type": "Canvas", "fields": {"renderMode": "worldSpace"}},
                           {"type": "UiRect", "fields": {"sizeDelta": [1.2, 0.18]}}],
            "children": [frame]}


def selection_ring():
    return {"id": "ring", "name": "selected object", "position": [0, 0.04, 0], "scale": [1.5, 1, 1.5],
            "active": False,
            "components": [{"type": "MeshRenderer", "fields": {
                "mesh": "disc", "sortingOrder": 1,
                "material": {"color": [1.0, 0.92, 0.3, 0.75], "texture": "selection_ring"}}}]}


def soldier(kind):
    unit = {"health": kind.health, "damage": kind.damage, "minAttackDistance": kind.reach,
            "castleStoppingDistance": kind.castle_reach, "dieEffect": DEATH_EFFECT, "healthBar": "bar",
            "masterClientColor": MASTER_COLOUR, "clientColor": CLIENT_COLOUR,
            "clientCastle": CLIENT_CASTLE, "masterClientCastle": MASTER_CASTLE,
            "clientUnit": CLIENT_UNIT, "masterClientUnit": MASTER_UNIT,
            "unitType": kind.name, "selectedObject": "ring"}
    children = [health_bar(), selection_ring(),
                {"id": "model", "name": "Model", "scale": [kind.scale] * 3,
                 "components": [{"type": "SkinnedMeshRenderer",
                                 "fields": {"model": kind.rig, "material": {"color": NEUTRAL_CLOTH}}}]}]
    if kind.wizard:
        unit.update({"wizard": True, "spawnEffect": "spawnFx", "skeletonCount": SKELETONS_PER_SUMMONING,
                     "skeletonDelay": SUMMONING_CHECK_SECONDS})
        children.append({"id": "spawnFx", "name": "spawn effect", "position": [1.5, 0.2, 0],
                         "components": [{"type": "ParticleEffect", "fields": {
                             "effect": "sparkle", "loop": True, "playOnAwake": False, "duration": 1.0,
                             "color": [0.7, 0.45, 1, 1]}}]})
    components = [
        {"type": "NetworkView", "fields": {"synchronization": "unreliable", "observed": ["Unit"]}},
        {"type": "Unit", "fields": unit},
        {"type": "NavMeshAgent", "fields": {"speed": kind.speed, "acceleration": 10, "angularSpeed": 360,
                                            "stoppingDistance": kind.stopping, "radius": kind.radius,
                                            "height": kind.height}},
        {"type": "Animator", "fields": {"controller": "soldier", "rig": kind.rig}},
        {"type": "CapsuleCollider", "fields": {"center": [0, kind.height / 2, 0], "radius": kind.radius,
                                               "height": kind.height}},
    ]
    if kind.archer:
        components.append({"type": "Archer", "fields": {"arrow": "battleground/arrow", "arrowSpawner": "spawner",
                                                        "animationArrow": "drawn"}})
        children += [
            {"id": "spawner", "name": "arrow spawner", "position": [-0.3, 1.45, 0.6]},
            {"id": "drawn", "name": "animationArrow", "position": [-0.3, 1.2, 0.35], "rotation": [90, 0, 0],
             "scale": [0.03, 0.38, 0.03], "active": False,
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder",
                                                                "material": {"color": [0.45, 0.3, 0.16, 1]}}}]}]
    return {"entities": [{"id": "soldier", "name": kind.name, "components": components, "children": children}]}


def effect(name, lifetime, particles, scale=1.0, extra=None, children=None):
    """A networked effect: the master spawns it for both devices and removes it after its lifetime."""
    components = [{"type": "NetworkView", "fields": {"synchronization": "off"}},
                  {"type": "ParticleEffect", "fields": particles},
                  {"type": "MultiplayerDelete", "fields": {"lifetime": lifetime}}]
    components += extra or []
    root = {"id": "fx", "name": name, "scale": [scale] * 3, "components": components}
    if children:
        root["children"] = children
    return {"entities": [root]}


def effects():
    return {
        SPAWN_EFFECT: effect("Spawn effect", 2, {"effect": "spawn", "duration": 1.0, "color": [0.55, 0.85, 1, 1]},
                             scale=1.5),
        DEATH_EFFECT: effect("Death effect", 1.5,
                             {"effect": "death", "duration": 1.2, "color": [0.75, 0.1, 0.08, 0.9]}),
        BOMB_EFFECT: effect("Bomb explosion", 4,
                            {"effect": "explosion", "duration": 1.6, "color": [1, 0.82, 0.45, 1]}, scale=4,
                            extra=[{"type": "AudioSource", "fields": {"clip": "explosion", "playOnAwake": True,
                                                                      "volume": 1}}],
                            children=[{"id": "smoke", "name": "Bomb smoke", "position": [0, 1, 0],
                                       "components": [{"type": "ParticleEffect", "fields": {
                                           "effect": "smoke", "duration": 2.5,
                                           "color": [0.32, 0.3, 0.29, 0.85]}}]}]),
    }


# ---- The phone panel --------------------------------------------------------------------------------------
# Laid out on the duel display's own canvas terms (a 1280 x 720 reference, scaled halfway between the screen's
# width and height), above what the display keeps along the foot: the troop panel and, over it, the gold box on
# the left and the bomb and selection buttons on the right, up to this height.
DISPLAY_FOOT = 216
MARGIN = 12
ARROW_SIZE = 84
ARROW_GAP = 4
ARROW_STEP = ARROW_SIZE + ARROW_GAP
# The camera cross stands on the left, the two switches side by side on the right.
CROSS_CENTRE = (MARGIN + 12 + 1.5 * ARROW_SIZE + ARROW_GAP, DISPLAY_FOOT + MARGIN + ARROW_STEP + ARROW_SIZE / 2)
SWITCH_SIZE = 96
SWITCH_GAP = 16
SWITCH_Y = DISPLAY_FOOT + MARGIN + SWITCH_SIZE / 2


def _call(method, argument=None):
    binding = {"target": "root", "component": "MobileMultiplayer", "method": method}
    if argument is not None:
        binding["argument"] = argument
    return binding


def _direction_button(direction, offset):
    x, y = CROSS_CENTRE
    dx, dy = offset
    return {"name": direction.capitalize() + " button",
            "components": [bg_mobile._rect((0, 0), (x + dx * ARROW_STEP, y + dy * ARROW_STEP),
                                           (ARROW_SIZE, ARROW_SIZE)),
                           bg_mobile._image("phone_arrow_" + direction), {"type": "UiButton"},
                           {"type": "UiEventTrigger", "fields": {
                               "onPress": [_call("MoveCameraButtonDown", direction)],
                               "onRelease": [_call("MoveCameraButtonUp", direction)]}}]}


def _switch(name, sprite, method, slot, colour=(1, 1, 1, 1)):
    """Slot 0 is at the right edge, slot 1 beside it."""
    x = -(MARGIN + SWITCH_SIZE / 2 + slot * (SWITCH_SIZE + SWITCH_GAP))
    return {"name": name,
            "components": [bg_mobile._rect((1, 0), (x, SWITCH_Y), (SWITCH_SIZE, SWITCH_SIZE)),
                           bg_mobile._image(sprite, colour), {"type": "UiButton", "fields": {"onClick": [_call(method)]}}]}


def mobile_template():
    buttons = [_direction_button(d, o) for d, o in (("up", (0, 1)), ("down", (0, -1)), ("left", (-1, 0)),
                                                    ("right", (1, 0)))]
    buttons += [_switch("Deploy units button", "phone_deploy_units", "ToggleDeployMode", 1, bg_mobile.DEPLOY_ON),
                _switch("Switch selection mode button", bg_mobile.SELECT_SPRITE, "SwitchSelectionMode", 0)]
    root = {"id": "root", "name": "Mobile multiplayer",
            "components": [
                # Just over the duel display, under nothing else: the panel hides itself whenever the start
                # banner, the settings menu or the results are up.
                {"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": 11,
                                              "scaleMode": "scaleWithScreenSize", "referenceResolution": [1280, 720],
                                              "matchWidthOrHeight": 0.5}},
                {"type": "MobileMultiplayer", "fields": {"moveUnits": bg_mobile.MOVE_SPRITE,
                                                         "selectUnits": bg_mobile.SELECT_SPRITE}}],
            "children": [{"name": "Buttons", "active": False, "children": buttons}]}
    return {"entities": [root]}


# ---- Output -----------------------------------------------------------------------------------------------

def _text(document):
    return json.dumps(document, indent=1) + "\n"


def template_path(name):
    return os.path.join(ASSETS, "templates", *name.split("/")) + ".json"


def outputs():
    files = {template_path(kind.template): _text(soldier(kind)) for kind in KINDS}
    files.update({template_path(name): _text(doc) for name, doc in effects().items()})
    files[template_path(MOBILE_TEMPLATE)] = _text(mobile_template())
    return files


def main(argv):
    return generated_files.write_or_check(outputs(), argv, "apps/tools/duel_units.py", os.path.join(ASSETS, ".."))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
