#!/usr/bin/env python3
"""Writes the online duel's display "duel/ui/gameUI", its troop button and its kill notice.

Run from anywhere: python3 apps/tools/duel_ui.py [--check]
The display wears the battle ground's match screen: dark panels with light letters, the castles' strengths at the
top corners (own on the left), gold and the selection and bomb buttons over a panel of troop buttons along the
foot. Its canvas scales with the screen's width and height alike, so that on the screens it is made for (1280 x 720,
2340 x 1080 and 1080 x 2340) it spans at least 650 canvas units each way: every widget lies in a frame of that
size at its corner or edge.
With --check nothing is written: the run fails, naming the files, when any written file would differ.
"""
import os
import sys

import generated_files

import duel_castle
import duel_units
from make_battleground_levels import (DARK_INK, GOLD, INK, PANEL, PARCHMENT, at, button, fill, image, label,
                                      node, outline, rect, text)

ASSETS = duel_castle.ASSETS
GAME_UI = "duel/ui/gameUI"
TROOP_BUTTON = "duel/ui/troopButton"
KILL_LABEL = "duel/ui/killLabel"

MARGIN = 12
PANEL_HEIGHT = 150        # the troop panel along the foot
TROOP_WIDTH = 120         # a troop button; its stats sit in a strip above its picture
TROOP_PICTURE = 62
STATS_HEIGHT = 66
STRENGTH_SIZE = (300, 54)
KILL_SIZE = (300, 30)
TOOL_SIZE = (110, 58)     # the selection and bomb buttons
GOLD_SIZE = (250, 58)
SELECTION_BLUE = [0.35, 0.85, 1, 0.18]
WARN_BACK = [0.35, 0.05, 0.03, 0.88]


def troop_button_template():
    """One troop button: the picture (tinted grey when the troop is too dear), the outline of the chosen one and
    the price, damage and health above it. Its left edge is set by the controller along the troop list."""
    stats = node("Stats", [rect((0, 1), (1, 1), (0.5, 0), (0, 6), (0, STATS_HEIGHT)),
                           image([0.07, 0.05, 0.03, 0.88], raycast=False),
                           outline([0.85, 0.68, 0.32, 0.9], (2, -2))],
                 [node("Stats text", [rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-6, -4)),
                                      {"type": "UiText", "fields": {"text": "Price: 0\n Damage: 0\n Health: 0",
                                                                    "fontSize": 15, "bold": True, "color": INK,
                                                                    "alignment": "middleCenter", "wrap": False}}])])
    root = node("Troop button", [
        rect((0, 0), (0, 0), (0, 0), (0, 8), (TROOP_WIDTH, TROOP_PICTURE)),
        image([1, 1, 1, 1], "button_level", preserveAspect=False),
        {"type": "UiOutline", "fields": {"effectColor": [1, 0.84, 0.2, 1], "effectDistance": [4, -4],
                                         "useGraphicAlpha": False}},
        {"type": "UiButton", "fields": {"pressedScale": 0.92}},
    ], [stats], ident="button")
    return {"entities": [root]}


def kill_label_template():
    """One kill notice, laid under the kill list by the controller and gone after a few seconds."""
    root = node("Kill notice", [
        rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, KILL_SIZE[1])),
        image([0.1, 0.08, 0.06, 0.8], raycast=False),
        {"type": "DestroyDelayed"},
    ], [label("Text", "ENEMY SWORDSMAN KILLED", 16, GOLD, "middleCenter", True)], ident="notice")
    return {"entities": [root]}


def strength_block(side, left, colour, caption):
    """A castle's strength at a top corner: its caption, the bar and the whole number in it."""
    corner = (0, 1) if left else (1, 1)
    x = MARGIN if left else -MARGIN
    return node(f"{side} castle strength", [at(corner, (x, -10), STRENGTH_SIZE), image(PANEL, raycast=False)], [
        label("Caption", caption, 15, INK, "upperCenter", True, rect((0, 0), (1, 1), (0.5, 1), (0, -4), (0, 0))),
        node(f"{side} castle strength bar back",
             [rect((0, 0), (1, 0), (0.5, 0), (0, 8), (-20, 20)), image([0.05, 0.05, 0.05, 0.9], raycast=False)], [
                 node(f"{side} castle strength bar",
                      [fill(2), image(colour, raycast=False, fillMethod="horizontal", fillAmount=1,
                                      fillOrigin=0 if left else 1)], ident=f"{side.lower()}Bar"),
                 label(f"{side} castle strength text", "0", 15, INK, bold=True, ident=f"{side.lower()}Text")])])


def warning(name, words, y, ident):
    return node(name, [at((0.5, 0.5), (0, y), (520, 56)), image(WARN_BACK, raycast=False)],
                [label("Text", words, 22, [1, 0.9, 0.85, 1], bold=True)], ident=ident, active=False)


def tool_button(name, words, x, ident, children=()):
    b = button(name, words, at((1, 0), (x, PANEL_HEIGHT + 8), TOOL_SIZE, (1, 0)), None, size=20, ident=ident)
    b["children"] += list(children)
    return b


def game_panel():
    bomb_bar = node("Bomb loading bar back", [rect((0, 0), (1, 0), (0.5, 0), (0, 6), (-20, 10)),
                                              image([0.05, 0.05, 0.05, 0.9], raycast=False)],
                    [node("Bomb loading bar", [fill(1), image([1, 0, 0, 1], raycast=False, fillMethod="horizontal",
                                                              fillAmount=0)], ident="bombBar")])
    gold = node("Gold box", [at((0, 0), (MARGIN, PANEL_HEIGHT + 8), GOLD_SIZE), image(PANEL, raycast=False)], [
        node("Coin", [at((0, 0.5), (8, 4), (34, 34), (0, 0.5)), image([1, 1, 1, 1], "badge_gold", raycast=False)]),
        label("Gold text", "0", 22, GOLD, "middleLeft", True, rect((0, 0), (1, 1), (0, 0.5), (50, 6), (-58, -16)),
              ident="goldText"),
        node("Gold bar back", [rect((0, 0), (1, 0), (0.5, 0), (0, 6), (-16, 10)),
                               image([0.05, 0.05, 0.05, 0.9], raycast=False)],
             [node("Gold bar", [fill(1), image(GOLD, raycast=False, fillMethod="horizontal", fillAmount=0)],
                   ident="goldBar")]),
    ])
    children = [
        strength_block("Left", True, duel_units.MASTER_COLOUR, "Your castle"),
        strength_block("Right", False, duel_units.CLIENT_COLOUR, "Enemy castle"),
        # The newest notice under the ones before, below the enemy's strength.
        node("Kill list", [at((1, 1), (-MARGIN, -74), (KILL_SIZE[0], 200))], ident="killList"),
        warning("Gold warning", "Not enough gold!", 150, "goldWarning"),
        warning("Wrong side warning right", "Deploy on your own half of the field!", 90, "wrongSide0"),
        warning("Wrong side warning left", "Deploy on your own half of the field!", 90, "wrongSide1"),
        # Over the gold and the tool buttons, where nothing else lies on any screen.
        node("Selection mode label", [at((0.5, 0), (0, PANEL_HEIGHT + 8 + TOOL_SIZE[1] + 12), (520, 48), (0.5, 0)),
                                      image(PANEL, raycast=False)],
             [label("Text", "Selection mode: drag to select, then point at the ground", 17, INK, bold=True)],
             ident="selectionModeLabel", active=False),
        gold,
        tool_button("Selection button", "Select", -MARGIN, "selectionButton"),
        tool_button("Bomb button", "Bomb", -MARGIN - TOOL_SIZE[0] - 8, "bombButton", [bomb_bar]),
        node("Troop panel", [rect((0, 0), (1, 0), (0.5, 0), (0, 0), (0, PANEL_HEIGHT)), image(PANEL, raycast=True)], [
            node("Edge", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 3)), image([0.85, 0.68, 0.32, 0.9], raycast=False)]),
            node("Troop list", [rect((0, 0), (1, 1), (0, 0), (MARGIN, 0), (-2 * MARGIN, 0))], ident="characterList"),
        ]),
    ]
    return node("Game panel", [fill()], children, ident="gamePanel")


def result_line(name, caption, ident, y):
    return node(name, [at((0.5, 0.5), (0, y), (440, 40))], [
        label("Caption", caption, 24, DARK_INK, "middleLeft", shadow=False),
        label("Value", "0", 26, DARK_INK, "middleRight", True, shadow=False, ident=ident)])


def result_panel():
    board = node("Board", [at((0.5, 0.5), (0, 0), (520, 410)), image(PARCHMENT, "panel_wide")], [
        node("Title band", [rect((0, 1), (1, 1), (0.5, 1), (0, -26), (-40, 72))], [
            label("Result title", "VICTORY", 44, INK, bold=True, ident="resultTitle")]),
        result_line("Duration", "Duration", "resultDuration", 20),
        result_line("Enemies killed", "Enemies killed", "resultEnemies", -30),
        result_line("Allies lost", "Allies lost", "resultAllies", -80),
        # The way out once the duel is over: the start-up component binds it when the battlefield opens.
        button("Menu button", "Menu", at((0.5, 0), (0, 26), (220, 64), (0.5, 0)), None, size=24, ident="menuButton"),
    ])
    # The panel's own image takes the colour of the outcome; the board lies on it.
    return node("Battle result panel", [fill(), image([0.16, 0.42, 0.12, 0.94], raycast=True)], [board],
                ident="resultPanel", active=False)


def game_ui_template():
    canvas = node("Duel screen", [
        {"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": 10, "scaleMode": "scaleWithScreenSize",
                                      "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}}],
        [game_panel(),
         node("Selection box", [at((0.5, 0.5), (0, 0), (0, 0)), image(SELECTION_BLUE, raycast=False),
                                outline([0.35, 0.85, 1, 1], (2, -2))], ident="selectionBox", active=False),
         result_panel()], ident="canvas")
    children = [
        canvas,
        # The last move target and the bomb's marker light, both in the field.
        {"id": "target", "template": "battleground/ui/moveMarker"},
        {"id": "bombRange", "template": "battleground/ui/bombRange"},
    ]
    fields = {
        "leftCastleStrengthText": "leftText", "rightCastleStrengthText": "rightText",
        "leftCastleStrengthBar": "leftBar", "rightCastleStrengthBar": "rightBar",
        "battleResultPanel": "resultPanel", "battleResultTitle": "resultTitle",
        "battleResultDuration": "resultDuration", "battleResultKilledEnemies": "resultEnemies",
        "battleResultKilledAllies": "resultAllies",
        "gamePanel": "gamePanel",
        "selectionModeLabel": "selectionModeLabel", "selectionBox": "selectionBox", "selectionCanvas": "canvas",
        "selectionButton": "selectionButton", "boxSelectTarget": "target",
        "goldWarning": "goldWarning", "wrongSideWarnings": ["wrongSide0", "wrongSide1"],
        "characterList": "characterList", "button": TROOP_BUTTON,
        "killList": "killList", "killLabel": KILL_LABEL,
        "goldBar": "goldBar", "goldText": "goldText",
        "bombLoadingBar": "bombBar", "bombButton": "bombButton", "menuButton": "menuButton", "bombRange": "bombRange",
    }
    root = {"id": "root", "name": "Game UI", "components": [{"type": "GameUI", "fields": fields}],
            "children": children}
    return {"entities": [root]}


def outputs():
    d = duel_castle.dump
    return {os.path.join(ASSETS, "templates", "duel", "ui", "gameUI.json"): d(game_ui_template()),
            os.path.join(ASSETS, "templates", "duel", "ui", "troopButton.json"): d(troop_button_template()),
            os.path.join(ASSETS, "templates", "duel", "ui", "killLabel.json"): d(kill_label_template())}


def main(argv):
    return generated_files.write_or_check(outputs(), argv, "apps/tools/duel_ui.py", os.path.join(ASSETS, ".."))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
