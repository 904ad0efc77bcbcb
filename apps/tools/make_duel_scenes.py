#!/usr/bin/env python3
"""Writes the online duel's three scenes: the start menu "Start Menu", the waiting room "Waiting Room" and the
battlefield "Battlefield", and the start banner's animator.

Run from anywhere: python3 apps/tools/make_duel_scenes.py [--check]
The two menus are one screen canvas each over the menus' wooden backdrop, laid out in a middle block of
600 x 620 canvas units: with the canvas matched half to the width and half to the height of a 1280 x 720 layout,
that block fits a 1280 x 720 window, a 2340 x 1080 phone held sideways and a 1080 x 2340 phone held upright.
The battlefield lies along x: the master's castle on the half below x = 0, the other player's above it, each
half's meadow tinted towards its side's colour (red for the master, blue for the other) and a stone strip from
x = -2 to x = 2 between them. The written scenes are added to assets/scenes/build.json after the scenes already
listed there. With --check nothing is written: the run fails, naming the files, when any written file would
differ.
"""
import json
import os
import sys

import generated_files

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_battleground_levels as ui  # noqa: E402  (the match screen's widget helpers and colours)
import bg_settings_menu  # noqa: E402
from bg_sun import sun_fields  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

START_MENU = "Start Menu"
WAITING_ROOM = "Waiting Room"
BATTLEFIELD = "Battlefield"
MODE_SELECTION = "onoffselect"
CASTLE_TEMPLATE = "duel/castle"
GAME_UI_TEMPLATE = "duel/ui/gameUI"
SETTINGS_TEMPLATE = bg_settings_menu.TEMPLATE
BANNER_ANIMATOR = "duel_start_banner"

# ---------------------------------------------------------------------------------------------------------------
# The menus: the backdrop of the other menus (an orthographic camera over the wooden board) and a screen canvas.
# ---------------------------------------------------------------------------------------------------------------

REFERENCE = [1280, 720]
MATCH = 0.5
BLOCK = (600, 620)       # everything of a menu lies inside this block about the screen's middle
BOARD = (560, 400)       # a dialog's parchment board
BUTTON = (360, 92)
SMALL = (260, 68)
INK = ui.INK
DARK_INK = ui.DARK_INK
GOLD = ui.GOLD
TITLE_RED = [0.55, 0.16, 0.08, 1]
DIM = [0.85, 0.82, 0.75, 1]
MASTER_RED = [0.85, 0.18, 0.13, 1]
CLIENT_BLUE = [0.22, 0.45, 0.9, 1]


def dump(value):
    return json.dumps(value, separators=(", ", ": "))


def menu_camera():
    return {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0],
            "components": [{"type": "Camera", "fields": {"orthographic": True, "orthographicSize": 6,
                                                         "backgroundColor": [0.12, 0.1, 0.08, 1]}}]}


def menu_backdrop():
    # Wide and tall enough for a phone held either way.
    return {"name": "Background", "position": [0, -0.5, 0], "rotation": [90, 0, 0], "scale": [40, 40, 1],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "quad",
                                                               "material": {"texture": "panel_background"}}}]}


def centred(y, size, x=0):
    return ui.at((0.5, 0.5), (x, y), size)


def binding(target, component, method):
    return {"target": target, "component": component, "method": method}


def wood_button(name, words, r, clicks, size=30, ident=None):
    return ui.button(name, words, r, clicks, sprite="button", size=size, ident=ident)


def parchment_button(name, words, r, clicks, size=26, ident=None):
    return ui.button(name, words, r, clicks, sprite="button_parchment", size=size, ident=ident)


def title(words, y=250):
    return ui.label("Title", words, 56, GOLD, bold=True, r=centred(y, (BLOCK[0], 76)))


def dialog(name, ident, heading, lines, buttons):
    """A parchment board over a dimmed screen that takes every tap."""
    board = [ui.label("Title", heading, 40, TITLE_RED, bold=True, shadow=False,
                      r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -34), (-40, 56)))] + lines
    for i, b in enumerate(buttons):
        x = (i - (len(buttons) - 1) / 2) * 230
        board.append(b(ui.rect((0.5, 0), (0.5, 0), (0.5, 0), (x, 34), (210, 76))))
    return ui.node(name, [ui.fill(), ui.image([0, 0, 0, 0.55], raycast=True)],
                   [ui.node("Board", [centred(0, BOARD), ui.image(ui.PARCHMENT, "panel_wide")], board)],
                   ident=ident)


def canvas(name, children, sort=10):
    return ui.node(name, [{"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": sort,
                                                        "scaleMode": "scaleWithScreenSize",
                                                        "referenceResolution": REFERENCE,
                                                        "matchWidthOrHeight": MATCH}}], children)


def start_menu():
    menu = "startMenu"
    main_panel = ui.node("Main panel", [ui.fill()], [
        # Who the player is: the stored name on a parchment plate.
        ui.node("Name plate", [centred(110, (440, 96)), ui.image(ui.PARCHMENT, "panel_wide", raycast=False)], [
            ui.label("Caption", "Commander", 20, [0.45, 0.28, 0.12, 1], "upperCenter", True, shadow=False,
                     r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -10), (0, 26))),
            ui.label("Name", "", 32, DARK_INK, bold=True, shadow=False, ident="nameLabel",
                     r=ui.rect((0, 0), (1, 0), (0.5, 0), (0, 12), (-30, 44))),
        ]),
        wood_button("Battle button", "Battle", centred(-10, BUTTON),
                    [binding(menu, "MainMenu", "Battle")], size=34, ident="battleButton"),
        wood_button("Practice button", "Practice", centred(-120, SMALL),
                    [binding(menu, "PracticeDuel", "Practice")], size=26, ident="practiceButton"),
        parchment_button("Back button", "Back", centred(-230, SMALL),
                         [binding(menu, "MainMenu", "BacktoOnoff")], ident="backButton"),
    ], ident="mainUI")
    connecting = ui.node("Connecting panel", [ui.fill()], [
        ui.node("Board", [centred(0, (BOARD[0], 220)), ui.image(ui.PARCHMENT, "panel_wide", raycast=False)], [
            ui.label("Text", "Looking for an opponent...", 32, DARK_INK, bold=True, shadow=False,
                     r=ui.rect((0, 0.5), (1, 1), (0.5, 0.5), (0, 0), (-40, 0))),
            ui.label("Hint", "Connecting to the duel service", 20, [0.4, 0.27, 0.14, 1], shadow=False,
                     r=ui.rect((0, 0), (1, 0.5), (0.5, 0.5), (0, 0), (-40, 0))),
        ])], ident="connectingUI", active=False)
    field = ui.node("Name field", [ui.rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, -10), (440, 70)),
                                   ui.image([1, 0.98, 0.92, 1], raycast=True),
                                   {"type": "UiInputField", "fields": {"placeholder": "Type your name", "fontSize": 30,
                                                                       "characterLimit": 16}}],
                    ident="nameInput")
    name_screen = dialog("Name panel", "nameScreen", "Your name", [
        ui.label("Line", "The name your rival sees in the duel", 22, [0.4, 0.27, 0.14, 1], shadow=False,
                 r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -100), (-60, 30))),
        field,
    ], [lambda r: wood_button("Confirm button", "Confirm", r, [binding(menu, "MainMenu", "SubmitName")], size=28)])
    reset_panel = dialog("Reset panel", "resetPanel", "Delete all progress?", [
        ui.label("Line", "Your campaign, the levels you won, your gems and every setting are deleted. "
                 "This cannot be undone.", 24, DARK_INK, shadow=False,
                 r=ui.rect((0, 0), (1, 1), (0.5, 0.5), (0, 14), (-80, -200))),
    ], [lambda r: parchment_button("Keep button", "Keep", r, [binding(menu, "MainMenu", "CancelReset")]),
        lambda r: wood_button("Delete button", "Delete", r, [binding(menu, "MainMenu", "ConfirmReset")], size=26)])
    name_screen["active"] = False
    reset_panel["active"] = False
    screen = canvas("Start menu screen", [
        title("Online duel"),
        ui.label("Subtitle", "Meet a rival and bring down their castle", 22, DIM,
                 r=centred(195, (BLOCK[0], 30))),
        main_panel, connecting, name_screen, reset_panel])
    return [
        menu_camera(), menu_backdrop(), screen,
        {"id": menu, "name": "MainMenu", "components": [{"type": "MainMenu", "fields": {
            "nameLabel": "nameLabel", "nameScreen": "nameScreen", "nameInput": "nameInput", "mainUI": "mainUI",
            "inbetweenScene": WAITING_ROOM, "resetPanel": "resetPanel", "connectingUI": "connectingUI"}},
            {"type": "PracticeDuel", "fields": {"inbetweenScene": WAITING_ROOM, "gameScene": BATTLEFIELD}}]},
        {"id": "fade", "template": "menus/fadePlane"}, {"id": "music", "template": "menus/musicSpawner"},
    ]


def waiting_room():
    lobby = "lobby"
    board = ui.node("Board", [centred(10, (BOARD[0], 330)), ui.image(ui.PARCHMENT, "panel_wide", raycast=False)], [
        ui.label("Text", "Waiting for an opponent", 34, DARK_INK, bold=True, shadow=False,
                 r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -52), (-60, 48))),
        ui.label("Room", "", 24, [0.45, 0.28, 0.12, 1], bold=True, shadow=False, ident="roomName",
                 r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -106), (-60, 32))),
        # This player's seal, and the empty place of the one still to come.
        ui.node("Your seal", [centred(-20, (64, 64), -60), ui.image([1, 1, 1, 1], "badge_gold", raycast=False)]),
        ui.label("Versus", "vs", 30, DARK_INK, bold=True, shadow=False, r=centred(-20, (60, 40))),
        ui.node("Their colour", [centred(-20, (64, 64), 60), ui.image([0.6, 0.6, 0.62, 0.6], raycast=False)], [
            ui.label("Unknown", "?", 36, INK, bold=True, r=ui.fill())]),
        ui.label("Hint", "The duel starts when a rival joins.", 20, [0.4, 0.27, 0.14, 1],
                 shadow=False, r=ui.rect((0, 0), (1, 0), (0.5, 0), (0, 44), (-80, 30))),
    ])
    screen = canvas("Waiting room screen", [
        title("Waiting room"),
        board,
        parchment_button("Leave button", "Leave", centred(-230, SMALL), [binding(lobby, "Lobby", "LeaveRoom")],
                         ident="leaveButton"),
    ])
    return [
        menu_camera(), menu_backdrop(), screen,
        {"id": lobby, "name": "Lobby", "components": [{"type": "Lobby", "fields": {
            "menuScene": START_MENU, "gameScene": BATTLEFIELD, "castlePrefab": CASTLE_TEMPLATE,
            "roomNameLabel": "roomName"}}]},
        {"id": "fade", "template": "menus/fadePlane"}, {"id": "music", "template": "menus/musicSpawner"},
    ]


# ---------------------------------------------------------------------------------------------------------------
# The battlefield
# ---------------------------------------------------------------------------------------------------------------

FIELD = (120, 80)         # the ground along x and z
BORDER_HALF = 2           # the strip between the halves
MEADOW = [0.36, 0.52, 0.25]
SIDE_SHARE = 0.45         # how far each half's meadow leans towards its side's colour
STONE = [0.56, 0.53, 0.48, 1]
CAMERA = {"position": (0, 62, -66), "pitch": 48, "fov": 52}
SKY = [0.74, 0.83, 0.92, 1]
FLAG_X = (10, 24)         # flags on each half, this far from the middle
FLAG_Z = (-26, 26)


def num(v):
    v = round(v, 3)
    return int(v) if v == int(v) else v


def vec(*values):
    return [num(v) for v in values]


def tinted(colour):
    return [num(MEADOW[i] * (1 - SIDE_SHARE) + colour[i] * SIDE_SHARE) for i in range(3)] + [1]


def quad(name, position, size, colour):
    return {"name": name, "position": vec(*position), "rotation": [90, 0, 0], "scale": vec(size[0], size[1], 1),
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "quad", "material": {"color": colour},
                                                               "castShadows": False}}]}


def look(name, mesh, size, colour, position=(0, 0, 0), rotation=None):
    e = {"name": name, "position": vec(*position), "scale": vec(*size),
         "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh, "material": {"color": colour}}}]}
    if rotation:
        e["rotation"] = vec(*rotation)
    return e


def ground():
    w, d = FIELD
    half = (w / 2 - BORDER_HALF)
    far = 400
    lap = 2
    grass = [0.33, 0.5, 0.24, 1]
    looks = [
        quad("Master half", (-(BORDER_HALF + half / 2), 0.02, 0), (half, d), tinted(MASTER_RED)),
        quad("Client half", (BORDER_HALF + half / 2, 0.02, 0), (half, d), tinted(CLIENT_BLUE)),
        quad("Border strip", (0, 0.03, 0), (2 * BORDER_HALF, d), STONE),
    ]
    # The land beyond the field, a little lower, so the camera never sees the world's edge.
    for sx, sz, px, pz in ((w + 2 * far, far, 0, d / 2 + far / 2 - lap), (w + 2 * far, far, 0, -d / 2 - far / 2 + lap),
                           (far, d, w / 2 + far / 2 - lap, 0), (far, d, -w / 2 - far / 2 + lap, 0)):
        looks.append(quad("Land", (px, -0.05, pz), (sx, sz), grass))
    return {"id": "ground", "name": "Ground", "tag": "Battle ground",
            "components": [{"type": "GroundMesh", "fields": {"size": vec(*FIELD), "cells": 96, "hillRadius": 0}},
                           {"type": "MeshCollider"}],
            "children": looks}


def border_posts():
    """Stone posts along the strip, so the middle reads as a border and not as a road."""
    out = []
    for i, z in enumerate(range(-36, 37, 8)):
        out.append(look("Border post", "box", (1.2, 1.6, 1.2), [0.5, 0.47, 0.43, 1], (0, 0.8, z)))
    return [{"name": "Border", "children": out}]


def flags():
    """Flags on both halves; the castles colour each with its side's colour when the duel starts."""
    out = []
    n = 0
    for side in (-1, 1):
        for x in FLAG_X:
            for z in FLAG_Z:
                n += 1
                pole = look("Pole", "cylinder", (0.22, 2.6, 0.22), [0.4, 0.28, 0.16, 1], (0, 2.6, 0))
                # Turned half way, the cloth shows from the field's side and from behind either castle.
                cloth = {"name": "Flag", "tag": "Flag", "position": vec(side * x + 0.6, 4.3, z + 0.6),
                         "rotation": [0, 45, 0], "scale": [1.6, 1.1, 0.12],
                         "components": [{"type": "MeshRenderer", "fields": {"mesh": "box",
                                                                            "material": {"color": [0.9, 0.9, 0.85, 1]}}}]}
                out.append({"name": f"Flag pole {n}", "position": vec(side * x, 0, z), "children": [pole]})
                out.append(cloth)
    return out


def trees():
    """Woods beyond the field's far and near edges: looks only."""
    out = []
    seed = 4241
    for i in range(24):
        seed = (seed * 1103515245 + 12345) % (1 << 31)
        side = -1 if i % 2 == 0 else 1
        x = -54 + (i // 2) * 9.5 + (seed % 300) / 100
        z = side * (FIELD[1] / 2 + 3 + (seed // 300 % 600) / 100)
        tall = 1 + (seed // 180000 % 40) / 100
        out.append({"name": "Tree", "position": vec(x, 0, z), "children": [
            look("Trunk", "cylinder", (0.6, 1.2 * tall, 0.6), [0.4, 0.27, 0.15, 1], (0, 1.2 * tall, 0)),
            look("Crown", "sphere", (3.4, 3.8 * tall, 3.4), [0.2, 0.4, 0.18, 1], (0, 3.8 * tall, 0))]})
    return out


def overview_camera():
    """A view over the whole field from its long side. Each castle brings its own camera rig (tagged as the main
    camera) behind its walls; this one shows the field when no castle is there."""
    x, y, z = CAMERA["position"]
    return [{"id": "cam", "name": "Overview camera", "position": vec(x, y, z), "rotation": vec(CAMERA["pitch"], 0, 0),
             "components": [{"type": "Camera", "fields": {"fieldOfView": CAMERA["fov"], "backgroundColor": SKY}}]}]


def start_banner():
    """The banner of the duel's first seconds: both names on a ribbon across the top of the screen."""
    ribbon = ui.node("Ribbon", [ui.at((0.5, 1), (0, -110), (600, 150), (0.5, 1)),
                                ui.image(ui.PARCHMENT, "panel_wide", raycast=False)], [
        ui.label("Caption", "To battle!", 26, TITLE_RED, "upperCenter", True, shadow=False,
                 r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -14), (0, 34))),
        ui.label("Local name", "", 30, DARK_INK, "middleRight", True, shadow=False, ident="localName",
                 r=ui.rect((0, 0), (0.5, 0), (1, 0), (-40, 26), (-60, 48))),
        ui.label("Versus", "vs", 28, DARK_INK, bold=True, shadow=False, r=ui.at((0.5, 0), (0, 26), (60, 48), (0.5, 0))),
        ui.label("Enemy name", "", 30, TITLE_RED, "middleLeft", True, shadow=False, ident="enemyName",
                 r=ui.rect((0.5, 0), (1, 0), (0, 0), (40, 26), (-60, 48))),
    ])
    return ui.node("Start banner", [ui.fill(), {"type": "Animator", "fields": {"controller": BANNER_ANIMATOR}}],
                   [ribbon], ident="startUI")


def gear_button(name, r):
    """The wooden gear that opens the settings menu (the battle ground's, without its match screen's tap sound)."""
    opens = [binding(bg_settings_menu.INSTANCE_ID + "/root", "Settings", "openSettingsMenu")]
    icon = ui.node("Icon", [ui.fill(7), ui.image([1, 1, 1, 1], "icon_gear", raycast=False, preserveAspect=True)])
    return ui.node(name, [r, ui.image([1, 1, 1, 1], "button"), {"type": "UiButton", "fields": {"onClick": opens}}],
                   [icon])


def battle_screen():
    gear = gear_button("Settings button", ui.at((1, 0.5), (-12, 0), (56, 56), (1, 0.5)))
    return canvas("Duel screen", [start_banner(), gear], sort=12)


def battlefield():
    return ([{"id": "sun", **{k: v for k, v in sun_fields().items() if k != "id"}}] + overview_camera() + [ground()] +
            border_posts() + flags() + trees() + [
                battle_screen(),
                {"id": "gameUI", "template": GAME_UI_TEMPLATE},
                {"id": bg_settings_menu.INSTANCE_ID, "template": SETTINGS_TEMPLATE,
                 "components": [{"type": "Settings", "fields": {"multiplayer": True}}]},
                {"id": "initializeGame", "name": "InitializeGame", "components": [
                    {"type": "NetworkView", "fields": {"viewId": 1, "synchronization": "off"}},
                    {"type": "InitializeGame", "fields": {"menuScene": START_MENU, "startUI": "startUI",
                                                          "localPlayerName": ["localName"],
                                                          "enemyPlayerName": ["enemyName"]}}]},
            ])


def banner_animator():
    """The start banner's controller: shown from the start, its "start" trigger plays it in."""
    return json.dumps({
        "parameters": [{"name": "start", "type": "trigger"}],
        "layers": [{"name": "Base", "defaultState": "Shown", "states": [
            {"name": "Shown", "length": 1, "loop": True,
             "transitions": [{"to": "Started", "conditions": [{"parameter": "start"}], "duration": 0}]},
            {"name": "Started", "length": 3, "loop": False}]}]}, indent=2) + "\n"


# ---------------------------------------------------------------------------------------------------------------
# Files
# ---------------------------------------------------------------------------------------------------------------

SCENES = {START_MENU: start_menu, WAITING_ROOM: waiting_room, BATTLEFIELD: battlefield}


def scene_text(entities):
    text = '{"entities": [\n' + ",\n".join("  " + dump(e) for e in entities) + "\n]}\n"
    json.loads(text)  # never write a file the game cannot read
    return text


def build_list_text(path, names):
    with open(path, encoding="utf-8") as f:
        build = json.load(f)
    listed = build.get("scenes", [])
    build["scenes"] = listed + [n for n in names if n not in listed]
    return json.dumps(build, indent=2) + "\n"


def outputs():
    files = {os.path.join(ASSETS, "scenes", name + ".json"): scene_text(make()) for name, make in SCENES.items()}
    files[os.path.join(ASSETS, "animators", BANNER_ANIMATOR + ".json")] = banner_animator()
    build = os.path.join(ASSETS, "scenes", "build.json")
    files[build] = build_list_text(build, list(SCENES))
    return files


def main(argv):
    return generated_files.write_or_check(outputs(), argv, "apps/tools/make_duel_scenes.py", os.path.join(ASSETS, ".."))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
