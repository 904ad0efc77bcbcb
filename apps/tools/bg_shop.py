"""The battle ground's unit shop: which levels carry one, the gem prices and awards, and its interface.

Used by make_battleground_levels.py. A level with a shop builds deploy buttons only for the units the player has
unlocked; the units of the level's own list are free there (so a new player fights with them as before), and the
shop offers the stronger units of later levels for gems, the strongest for the most: a player either buys the
heavy after two wins or saves for the wizard.
"""
import json
import os

import make_battleground_levels as bg

SHOP_TEMPLATE = "battleground/ui/unitShop"
SHOP_BUTTON_TEMPLATE = "battleground/ui/shopButton"
GEM = "gem"

# Gems for a unit offered before its level gives it for free.
GEM_PRICES = {"heavy": 20, "wizard": 45}


class ShopRow:
    def __init__(self, extra, victory, defeat_rate, defeat_cap):
        self.extra = extra              # units offered beyond the level's own list, bought with gems
        self.victory = victory          # gems for a victory
        self.defeat_rate = defeat_rate  # gems per second of play, paid on a defeat
        self.defeat_cap = defeat_cap    # at most this many for a defeat


# A victory always pays more than the best defeat.
SHOPS = {
    4: ShopRow(["heavy", "wizard"], 12, 0.1, 6),
    5: ShopRow(["heavy", "wizard"], 12, 0.1, 6),
    6: ShopRow(["heavy", "wizard"], 12, 0.1, 6),
    7: ShopRow(["wizard"], 15, 0.1, 8),
    8: ShopRow(["wizard"], 15, 0.1, 8),
    9: ShopRow(["wizard"], 15, 0.1, 8),
}


def check(level):
    row = SHOPS.get(level.number)
    if not row:
        return
    for kind in row.extra:
        if kind in level.troops:
            bg.fail(level, f"its shop sells the {kind}, which the level gives for free")
        if GEM_PRICES.get(kind, 0) < 1:
            bg.fail(level, f"its shop sells the {kind} without a gem price")
    if row.victory <= row.defeat_cap:
        bg.fail(level, "a defeat in its shop pays as much as a victory")


def troops_of(level):
    """The unit kinds of a level's CharacterManager, in order: its own, then what its shop sells."""
    row = SHOPS.get(level.number)
    return list(level.troops) + (list(row.extra) if row else [])


def button_image(kind):
    return "unit_" + kind


def shop_entities(level):
    """The level's "Unit shop", when it has one: prices in the order of the troops, and the awards."""
    row = SHOPS.get(level.number)
    if not row:
        return []
    prices = [0 if kind in level.troops else GEM_PRICES[kind] for kind in troops_of(level)]
    fields = {"gemCounts": prices, "gemsVictory": row.victory, "gemAmount": row.defeat_rate,
              "maxDefeatGems": row.defeat_cap, "gemLabel": "manager/gemLabel", "unitsButton": "manager/unitsButton"}
    return [bg.entity(id="shop", template=SHOP_TEMPLATE, components=[{"type": "Shop", "fields": fields}])]


def manager_overrides(level):
    """A level with a shop shows the start panel's units button, bound to its shop."""
    if level.number not in SHOPS:
        return {}
    clicks = [{"target": "manager", "component": "Manager", "method": "playSfx", "argument": "menu_tap"},
              {"target": "shop", "component": "Shop", "method": "openPanel"}]
    return {"unitsButton": {"active": True, "components": [{"type": "UiButton", "fields": {"onClick": clicks}}]}}


# ---------------------------------------------------------------------------------------------------------------
# On the match screen: the units button on the start panel's board and the award under the result panels.
# Both wait hidden; a level's shop shows them.
# ---------------------------------------------------------------------------------------------------------------


def gem_icon(name, r):
    return bg.node(name, [r, bg.image([1, 1, 1, 1], GEM, raycast=False, preserveAspect=True)])


def units_button():
    """Bottom left of the start panel's board, beside the start button."""
    b = bg.button("Units button", "Units", bg.at((0, 0), (22, 30), (136, 76)), [], sprite="button_parchment",
                  size=24, ident="unitsButton", active=False)
    b["children"].insert(0, gem_icon("Gem", bg.at((0, 0.5), (10, 2), (30, 30), (0, 0.5))))
    b["children"][1]["components"][0] = bg.rect((0, 0), (1, 1), (0.5, 0.5), (14, 0), (-28, 0))
    return b


def gem_label():
    """A plaque hanging under the result panels' board; its first text is the count."""
    return bg.node("Gem award", [bg.at((0.5, 0.5), (0, -236), (320, 58)), bg.image(bg.PANEL, raycast=False),
                                 bg.outline([0.85, 0.68, 0.32, 0.9], (2, -2))], [
        bg.label("Gem count", "0", 28, bg.GOLD, "middleLeft", True, bg.rect((0.5, 0), (1, 1), (0, 0.5), (62, 0), (0, 0))),
        bg.label("Caption", "Gems earned", 20, bg.INK, "middleRight", True,
                 bg.rect((0, 0), (0.5, 1), (1, 0.5), (6, 0), (0, 0))),
        gem_icon("Gem", bg.at((0.5, 0.5), (36, 0), (40, 40))),
    ], ident="gemLabel", active=False)


# ---------------------------------------------------------------------------------------------------------------
# The shop itself: a canvas over the match screen holding the shop panel.
# ---------------------------------------------------------------------------------------------------------------

BOARD = (880, 540)
BUTTON = (130, 140)
CARD_INK = [0.45, 0.28, 0.12, 1]


def stat(name, caption, ident, column, row):
    x = 28 + column * 250
    y = -84 - row * 58
    return [bg.label(name + " caption", caption, 22, CARD_INK, "middleLeft", True, shadow=False,
                     r=bg.at((0, 1), (x, y), (110, 44), (0, 1))),
            bg.label(name, "0", 28, bg.DARK_INK, "middleLeft", True, shadow=False, ident=ident,
                     r=bg.at((0, 1), (x + 112, y), (130, 44), (0, 1)))]


def shop_panel():
    card = bg.node("Unit card", [bg.rect((0, 0), (1, 0), (0.5, 0), (0, 46), (-100, 236)),
                                 bg.image([0.93, 0.86, 0.7, 1], raycast=True)], [
        bg.label("Unit name", "", 34, bg.DARK_INK, "middleLeft", True, shadow=False, ident="unitName",
                 r=bg.rect((0, 1), (0.6, 1), (0, 1), (28, -18), (0, 52))),
        *stat("Damage", "Damage", "damage", 0, 0),
        *stat("Lives", "Lives", "lives", 1, 0),
        *stat("Range", "Range", "range", 0, 1),
        *stat("Speed", "Speed", "speed", 1, 1),
        bg.node("Unit price", [bg.at((1, 1), (-26, -22), (230, 58), (1, 1)), bg.image(bg.PANEL, raycast=False)], [
            bg.label("Price", "0", 30, bg.GOLD, "middleLeft", True, bg.rect((0, 0), (1, 1), (0, 0.5), (64, 0), (-70, 0))),
            gem_icon("Gem", bg.at((0, 0.5), (12, 0), (42, 42), (0, 0.5))),
        ], ident="unitPrice"),
    ] + [unlock_button()])
    close_button = bg.button("Close button", "Close", bg.at((0, 1), (52, -24), (140, 54)),
                             [{"target": "root", "component": "Shop", "method": "closePanel"}],
                             sprite="button_parchment", size=22)
    gems = bg.node("Gems box", [bg.at((1, 1), (-52, -24), (170, 54)), bg.image(bg.PANEL, raycast=False)], [
        bg.label("Gems", "0", 28, bg.GOLD, "middleLeft", True, bg.rect((0, 0), (1, 1), (0, 0.5), (62, 0), (-68, 0)),
                 ident="gemsLabel"),
        gem_icon("Gem", bg.at((0, 0.5), (12, 0), (40, 40), (0, 0.5))),
    ])
    board = bg.node("Shop board", [bg.at((0.5, 0.5), (0, 0), BOARD), bg.image(bg.PARCHMENT, "panel_wide")], [
        bg.label("Title", "Unit shop", 40, [0.55, 0.16, 0.08, 1], bold=True,
                 r=bg.rect((0, 1), (1, 1), (0.5, 1), (0, -22), (-400, 60))),
        close_button, gems,
        bg.node("Shop buttons", [bg.rect((0, 1), (1, 1), (0, 1), (60, -96), (-120, BUTTON[1]))], ident="buttonPanel"),
        card,
    ])
    # Hidden from the first frame: a tap on the start panel then is not taken by the shop's dimmed backdrop.
    return bg.node("shop panel", [bg.fill(), bg.image([0, 0, 0, 0.55], raycast=True)], [board], ident="shopPanel",
                   active=False)


def unlock_button():
    b = bg.button("Unlock button", "Unlock unit", bg.at((1, 0), (-26, 22), (230, 78), (1, 0)),
                  [{"target": "root", "component": "Shop", "method": "unlock"}], sprite="button_small", size=24,
                  ident="unlockButton")
    # The shop colours the button itself; a disabled one keeps that colour rather than fading.
    b["components"][2]["fields"]["disabledColor"] = [1, 1, 1, 1]
    return b


def shop_template():
    shop = {"shopButton": SHOP_BUTTON_TEMPLATE, "buttonPanel": "buttonPanel", "unlockButton": "unlockButton",
            "unitPrice": "unitPrice", "gemsLabel": "gemsLabel", "unitNameLabel": "unitName", "damageLabel": "damage",
            "healthLabel": "lives", "rangeLabel": "range", "speedLabel": "speed",
            "unlockedColor": [0.55, 0.78, 0.45, 1], "unlockableColor": [1, 0.86, 0.4, 1],
            "lockedColor": [0.62, 0.55, 0.5, 1]}
    root = {"id": "root", "name": "Unit shop", "components": [
        {"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": 11, "scaleMode": "scaleWithScreenSize",
                                      "referenceResolution": [1280, 720], "matchWidthOrHeight": 1}},
        {"type": "Shop", "fields": shop}],
        "children": [shop_panel()]}
    return json.dumps({"entities": [root]}, indent=1) + "\n"


def shop_button_template():
    root = {"id": "button", "name": "Shop button", "components": [
        {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                                      "sizeDelta": [BUTTON[0], 0]}},
        {"type": "UiImage", "fields": {"sprite": "button_level"}},
        {"type": "UiOutline", "fields": {"effectColor": [1, 0.84, 0.2, 1], "effectDistance": [5, -5],
                                         "useGraphicAlpha": False}},
        {"type": "UiButton", "fields": {"pressedScale": 0.92}}]}
    return json.dumps({"entities": [root]}, indent=1) + "\n"


def outputs(assets):
    def path(name):
        return os.path.join(assets, "templates", *name.split("/")) + ".json"
    return {path(SHOP_TEMPLATE): shop_template(), path(SHOP_BUTTON_TEMPLATE): shop_button_template()}
