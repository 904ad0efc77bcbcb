#!/usr/bin/env python3
"""Writes the menu scenes: the splash, "menu", "quit", "onoffselect", the two campaign level menus and the battle
ground's level selection "levelselect".

Run from anywhere: python3 apps/tools/make_menu_scenes.py
Every menu is seen from straight above by an orthographic camera, so a button is a flat box on the ground with
its label floating just above it. The campaign menus take their level names and gold times from the level
generator, so the two never disagree. The splash goes first in assets/scenes/build.json (the game starts with
build index 0); the other menus are added after the scenes already listed there.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_campaign_levels  # noqa: E402  (the levels' names and gold times)

# ---------------------------------------------------------------------------------------------------------------
# Layout
# ---------------------------------------------------------------------------------------------------------------

CAMERA_HEIGHT = 10
VIEW_HALF_HEIGHT = 6     # orthographic size: the screen shows z from -6 to 6, and x to 6 x the aspect ratio
# The house advert strip covers the top 50 of the 360 points on a screen's short side, so on a landscape screen
# the top 12 x 50 / 360 = 1.67 of the view: a menu puts nothing above ROOM_TOP, and its title a little lower.
BANNER_SHARE = 50 / 360
ROOM_TOP = VIEW_HALF_HEIGHT * (1 - 2 * BANNER_SHARE)
TITLE_AIR = 0.2          # between the strip and the top of a title's letters
TEXT_EM = 3              # a label's font size in world units per unit of characterSize (at fontSize 48)
BIG_BUTTON = (6.8, 2.2)  # the size a pressed button is flattened to, so pressing never resizes it
SMALL_BUTTON = (3.4, 1.5)
LEVEL_CARD = (2.9, 2.6)
BUTTON_DEPTH = 0.3
LABEL_LIFT = 0.35        # labels float above the button top, so a pressed (flattened) button keeps its label
COLUMN_X = 5.4           # the two big columns; the sideways fix moves them at most 1.9 towards the centre
# A level card in three bands: its name at the top, an emblem in the middle (the padlock drawn in the locked
# cover's centre, or the gold badge) and a line at the foot (the best time, or "Locked"). The padlock reaches
# from about 0.4 above the card's centre to 0.4 below it, so the name and the foot keep clear of that.
CARD_NAME_Z = 0.72
CARD_FOOT_Z = -0.75
CARD_BADGE = 0.75
# The wide tiles along the foot of a campaign menu. The other campaign's lock stretches the same cover over its
# tile, padlock and all (about 0.28 above and below the centre at this depth), with the tile's name above the
# padlock and what opens it below.
WIDE_TILE = (4.2, 1.8)
WIDE_NAME_Z = 0.55
WIDE_FOOT_Z = -0.58

TAP_SFX = "menu_tap"
CLICK_SFX = "menu_click"

INK = [1, 0.96, 0.86, 1]
GOLD = [1, 0.84, 0.3, 1]
DIM = [0.85, 0.85, 0.85, 1]

CAMPAIGNS = {1: ("CampaignOne_Menu", "Campaign One"), 2: ("CampaignTwo_Menu", "Campaign Two")}

# The battle ground's level selection: seventeen cards in rows of six under the title, the duel and the way back
# along the foot. Its cards are the campaign's, a little smaller, so that three rows and the foot fit below the
# banner strip.
BATTLE_LEVELS = 17
BATTLE_COLUMNS = 6
BATTLE_CARD_SHARE = 0.8
BATTLE_CARD = (round(LEVEL_CARD[0] * BATTLE_CARD_SHARE, 2), round(LEVEL_CARD[1] * BATTLE_CARD_SHARE, 2))
BATTLE_COLUMN_SPACING = 2.75
BATTLE_ROWS_Z = (1.9, -0.45, -2.8)
BATTLE_FOOT_Z = -4.9
BATTLE_TILE = (3.6, 1.3)
WON_BADGE = 0.9
WON_BADGE_Z = -0.15
# A cover takes the tap for its whole card: its collider reaches a little past the card on every side, above
# the card's box and its label, so no tap within the card's outline can reach the button under it.
COVER_MARGIN = 0.1
COVER_LIFT = 0.6


def dump(value):
    return json.dumps(value, separators=(", ", ": "))


def entity(**keys):
    """One entity on one line; keys in the order a reader looks for them."""
    order = ["id", "name", "tag", "active", "template", "parent", "position", "rotation", "scale", "components",
             "children"]
    return {k: keys[k] for k in order if k in keys}


def text(name, x, z, words, size, colour=INK, lift=LABEL_LIFT, eid=None, alignment=None):
    fields = {"text": words, "characterSize": size, "color": colour}
    if alignment:
        fields["alignment"] = alignment
    e = entity(name=name, position=[x, lift, z], rotation=[90, 0, 0],
               components=[{"type": "TextMesh", "fields": fields}])
    return {"id": eid, **e} if eid else e


def flat_quad(name, size, texture, lift, sorting=0, x=0.0, z=0.0, eid=None):
    fields = {"mesh": "quad", "material": {"texture": texture}}
    if sorting:
        fields["sortingOrder"] = sorting
    e = entity(name=name, position=[x, lift, z], rotation=[90, 0, 0], scale=[size[0], size[1], 1],
               components=[{"type": "MeshRenderer", "fields": fields}])
    return {"id": eid, **e} if eid else e


def button_box(eid, name, size, texture, extra=()):
    """The tappable part: a box with a collider, named as the menus look for it."""
    return entity(id=eid, name=name, scale=[size[0], BUTTON_DEPTH, size[1]],
                  components=[{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"texture": texture}}},
                              {"type": "BoxCollider"}] + list(extra))


def button(eid, name, x, z, label, size=BIG_BUTTON, texture="button_wood", label_size=0.2, fix=False, extra=(),
           label_id=None):
    """A holder at the button's place with the box and its label; the sideways fix moves both."""
    holder = entity(id=eid + "Holder", name=name + "Holder", position=[x, 0, z],
                    components=[{"type": "fixButtonPositionOnAllResolutions"}] if fix else [],
                    children=[button_box(eid, name, size, texture, extra),
                              text(name + "Label", 0, 0.0, label, label_size, eid=label_id)])
    if not fix:
        del holder["components"]
    return holder


def title(words, size):
    """The menu's heading, as high as the banner strip leaves room for."""
    z = round(ROOM_TOP - TITLE_AIR - TEXT_EM * size / 2, 2)
    return text("TitleText", 0, z, words, size, GOLD)


def camera():
    return entity(id="cam", name="Main Camera", tag="MainCamera", position=[0, CAMERA_HEIGHT, 0], rotation=[90, 0, 0],
                  components=[{"type": "Camera", "fields": {"orthographic": True,
                                                           "orthographicSize": VIEW_HALF_HEIGHT,
                                                           "backgroundColor": [0.12, 0.1, 0.08, 1]}}])


def background():
    return flat_quad("Background", (40, 14), "panel_background", -0.5)


def shared():
    """What every menu scene carries besides its own buttons: the fade plane and the music."""
    return [entity(id="fade", template="menus/fadePlane"), entity(id="music", template="menus/musicSpawner")]


def screen(eid, name, component, fields=None):
    """The entity that carries the menu's component and the audio source it plays its taps on."""
    c = {"type": component}
    if fields:
        c["fields"] = fields
    return entity(id=eid, name=name, components=[{"type": "AudioSource"}, c])


def entity_text(e, pad):
    """An entity's own keys on its first line, then one line per component and per child."""
    head = dump({k: v for k, v in e.items() if k not in ("components", "children")})[1:-1]
    parts = [head] if head else []
    inner = pad + " "
    for key in ("components", "children"):
        if key not in e:
            continue
        items = [inner + "  " + dump(c) for c in e[key]] if key == "components" else \
            [entity_text(c, inner + "  ") for c in e[key]]
        parts.append(f'\n{inner}"{key}": [\n' + ",\n".join(items) + "]")
    return pad + "{" + ",".join(parts) + "}"


def scene_text(entities):
    text_ = '{"entities": [\n' + ",\n".join(entity_text(e, "  ") for e in entities) + "\n]}\n"
    json.loads(text_)  # never write a file the game cannot read
    return text_


# ---------------------------------------------------------------------------------------------------------------
# Scenes
# ---------------------------------------------------------------------------------------------------------------

def splash():
    return [
        camera(), background(),
        flat_quad("Title", (13, 3.2), "panel_title", 0, z=2),
        text("TitleText", 0, 2, "CROWNMARCH", 0.42, GOLD),
        flat_quad("LoadingSpinner", (1.6, 1.6), "panel_spinner", 0.2, z=-2.6, eid="spinner"),
        text("LoadingText", 0, -4.4, "Loading...", 0.14, DIM),
        screen("splash", "SplashScreen", "SplashScreen", {"loadingspinner": "spinner"}),
        # The advert component lives from here to the end of the run; the splash asks it for the banner.
        entity(id="ads", name="ReklamScript", components=[{"type": "ReklamScript"}]),
    ] + shared()


def main_menu():
    return [
        camera(), background(),
        title("CROWNMARCH", 0.42),
        # The way into the campaign: our own button beside the mode selection's.
        button("campaign", "CampaignButton", -COLUMN_X, 1.0, "Campaign", fix=True,
               extra=[{"type": "AudioSource"},
                      {"type": "campaignEntryButton", "fields": {"campaignMenu": CAMPAIGNS[1][0], "menuTapSfx": TAP_SFX,
                                                                 "loadSeconds": 2.5}}]),
        button("play", "MenuButton_01", COLUMN_X, 1.0, "Battles", fix=True),
        button("rate", "MenuButton_02", -5.4, -2.4, "Rate us", SMALL_BUTTON, "button_small", 0.14),
        button("maker", "MenuButton_03", -1.8, -2.4, "More games", SMALL_BUTTON, "button_small", 0.125),
        button("privacy", "MenuButton_05", 1.8, -2.4, "Privacy", SMALL_BUTTON, "button_small", 0.14),
        button("share", "MenuButton_06", 5.4, -2.4, "Share", SMALL_BUTTON, "button_small", 0.14),
        text("Hint", 0, -4.8, "Esc: leave the game", 0.1, DIM),
        screen("manager", "MenuManager", "menuManager", {"menuTapSfx": TAP_SFX}),
    ] + shared()


def mode_selection():
    return [
        camera(), background(),
        title("Choose your battle", 0.3),
        button("duel", "MenuButton_01", -COLUMN_X, 0.6, "Online duel", fix=True),
        button("levels", "MenuButton_02", COLUMN_X, 0.6, "Battle ground", fix=True),
        text("Hint", 0, -4.8, "Esc: back to the menu", 0.1, DIM),
        screen("select", "ModeSelection", "ONOFFSELECT", {"menuTapSfx": TAP_SFX}),
    ] + shared()


def quit_menu():
    small = [("MenuButton_03", "Rate us"), ("MenuButton_04", "Our games I"), ("MenuButton_05", "Our games II"),
             ("MenuButton_07", "Our games III"), ("MenuButton_06", "All our games")]
    return [
        camera(), background(),
        title("Leave Crownmarch?", 0.3),
        button("quit", "MenuButton_01", -COLUMN_X, 1.4, "Quit", fix=True),
        button("back", "MenuButton_02", COLUMN_X, 1.4, "Back to the menu", fix=True, label_size=0.17),
    ] + [
        button(name.lower(), name, -6.0 + 3.0 * i, -2.0, label, (2.8, 1.4), "button_small", 0.095)
        for i, (name, label) in enumerate(small)
    ] + [
        screen("quitMenu", "QuitMenu", "quitmenu", {"menuTapSfx": TAP_SFX}),
    ] + shared()


def campaign_menu(number):
    scene, heading = CAMPAIGNS[number]
    other = 2 if number == 1 else 1
    levels = [lv for lv in make_campaign_levels.LEVELS if lv.name.startswith(("CampaignOne_", "CampaignTwo_")[number - 1])]
    assert len(levels) == 10, f"campaign {number} has {len(levels)} levels"
    columns, spacing = 5, 3.15
    # Below the title, two rows of cards and the row of wide tiles share what the banner strip leaves.
    rows_z, tiles_z = (1.5, -1.5), -4.5
    entities = [camera(), background(), title(heading, 0.3)]
    refs = {"levelButtons": [], "levelLocks": [], "levelRecords": [], "levelGoldBadges": []}
    for i, level in enumerate(levels):
        n = i + 1
        x = round((i % columns - (columns - 1) / 2) * spacing, 2)
        z = rows_z[i // columns]
        card = f"level{n}"
        entities.append(entity(
            id=card + "Holder", name=f"Level{n:02d}", position=[x, 0, z],
            children=[
                button_box(card, f"LevelButton_{n:02d}", LEVEL_CARD, "button_level"),
                text("LevelNumber", 0, CARD_NAME_Z, f"Level {n}", 0.16),
                text("BestTime", 0, CARD_FOOT_Z, "", 0.1, DIM, eid=f"record{n}"),
                entity(id=f"gold{n}", name="GoldBadge", active=False,
                       children=[flat_quad("Badge", (CARD_BADGE, CARD_BADGE), "panel_gold_badge", LABEL_LIFT + 0.05),
                                 text("BadgeText", 0, 0, "Gold", 0.06, [0.25, 0.15, 0, 1], LABEL_LIFT + 0.1)]),
                entity(id=f"lock{n}", name="Locked",
                       children=[flat_quad("Cover", LEVEL_CARD, "panel_locked", LABEL_LIFT + 0.15, sorting=5),
                                 text("LockText", 0, CARD_FOOT_Z, "Locked", 0.1, DIM, LABEL_LIFT + 0.2)]),
            ]))
        refs["levelButtons"].append(card)
        refs["levelLocks"].append(f"lock{n}")
        refs["levelRecords"].append(f"record{n}")
        refs["levelGoldBadges"].append(f"gold{n}")

    other_scene, other_title = CAMPAIGNS[other]
    entities += [
        button("back", "BackButton", -5.5, tiles_z, "Back", WIDE_TILE, "button_back", 0.14,
               extra=[{"type": "AudioSource"},
                      {"type": "backToButton", "fields": {"backTo": "menu", "menuClickSfx": CLICK_SFX}}]),
        # Locked, the tile shows its name above the padlock and what opens it below, in place of its own label.
        button("other", "OtherCampaignButton", 0, tiles_z, other_title, WIDE_TILE, "button_wood", 0.12,
               label_id="otherLabel"),
        entity(id="otherLock", name="OtherCampaignLock", position=[0, 0, tiles_z],
               children=[flat_quad("Cover", WIDE_TILE, "panel_locked", LABEL_LIFT + 0.15, sorting=5),
                         text("LockName", 0, WIDE_NAME_Z, other_title, 0.12, INK, LABEL_LIFT + 0.2),
                         text("LockText", 0, WIDE_FOOT_Z, "Win level 10 to open", 0.075, DIM, LABEL_LIFT + 0.2)]),
        button("endless", "EndlessButton", 5.5, tiles_z, "Endless siege", WIDE_TILE, "button_wood", 0.14),
        screen("campaignMenu", "CampaignMenu", "campaignLevelMenu", {
            "campaign": number,
            "levelScenes": [lv.name for lv in levels],
            "levelGoldSeconds": [lv.gold_seconds for lv in levels],
            **refs,
            "otherCampaignMenu": other_scene, "otherCampaignButton": "other", "otherCampaignLock": "otherLock",
            "otherCampaignLabel": "otherLabel",
            "endlessScene": "endless-01", "endlessButton": "endless",
            "menuTapSfx": TAP_SFX, "loadSeconds": 0.5}),
    ]
    return entities + shared()


def pressable_box(eid, name, size, texture, extra=()):
    """A button whose pressed look (the menus flatten what is tapped to 6.8 x 2.2) keeps its own size: the box
    is authored at that size and a frame above it scales it to the button's."""
    box = button_box(eid, name, BIG_BUTTON, texture, extra)
    return entity(name=name + "Frame", scale=[round(size[0] / BIG_BUTTON[0], 4), 1, round(size[1] / BIG_BUTTON[1], 4)],
                  children=[box])


def level_cover(level, size):
    """The lock of a level: the padlock drawn over its card, and the collider that takes the card's taps."""
    scale = BATTLE_CARD_SHARE
    return entity(id=f"lock{level}", name=f"Lock {level}",
                  components=[{"type": "BoxCollider", "fields": {
                      "size": [round(size[0] + 2 * COVER_MARGIN, 2), 0.1, round(size[1] + 2 * COVER_MARGIN, 2)],
                      "center": [0, COVER_LIFT, 0]}}],
                  children=[flat_quad("Cover", size, "panel_locked", LABEL_LIFT + 0.15, sorting=5),
                            text("LockText", 0, round(CARD_FOOT_Z * scale, 2), "Locked", round(0.1 * scale, 3), DIM,
                                 LABEL_LIFT + 0.2)])


def level_selection():
    entities = [camera(), background(), title("Battle grounds", 0.3)]
    covers = {}
    for i in range(BATTLE_LEVELS):
        n = i + 1
        row, column = divmod(i, BATTLE_COLUMNS)
        in_row = min(BATTLE_COLUMNS, BATTLE_LEVELS - row * BATTLE_COLUMNS)
        x = round((column - (in_row - 1) / 2) * BATTLE_COLUMN_SPACING, 2)
        children = [pressable_box(f"level{n}", f"MenuButton_{n:02d}", BATTLE_CARD, "button_level"),
                    text("LevelNumber", 0, round(CARD_NAME_Z * BATTLE_CARD_SHARE, 2), f"Level {n}",
                         round(0.16 * BATTLE_CARD_SHARE, 3))]
        # The seal of a won level fills the middle band, where a locked card shows its padlock.
        children.append(entity(id=f"won{n}", name="WonBadge", active=False, children=[
            flat_quad("Badge", (WON_BADGE, WON_BADGE), "panel_gold_badge", LABEL_LIFT + 0.05, z=WON_BADGE_Z),
            text("BadgeText", 0, WON_BADGE_Z, "Won", 0.075, [0.25, 0.15, 0, 1], LABEL_LIFT + 0.1)]))
        if n > 1:
            children.append(level_cover(n, BATTLE_CARD))
            covers[f"level{n}Unlocked"] = f"lock{n}"
        entities.append(entity(id=f"level{n}Holder", name=f"Level{n:02d}", position=[x, 0, BATTLE_ROWS_Z[row]],
                               children=children))
    edge = round(BATTLE_COLUMN_SPACING * (BATTLE_COLUMNS - 1) / 2 + BATTLE_CARD[0] / 2 - BATTLE_TILE[0] / 2, 2)
    entities += [
        entity(id="backHolder", name="BackButtonHolder", position=[-edge, 0, BATTLE_FOOT_Z],
               children=[pressable_box("back", "BackButton", BATTLE_TILE, "button_back", extra=[
                   {"type": "tapButton", "fields": {
                       "onTap": {"target": "levelSelect", "component": "levelselectmanager",
                                 "method": "backToMenu"}}}]),
                   text("BackButtonLabel", 0.3, 0, "Back", 0.13)]),
        text("Hint", 0, BATTLE_FOOT_Z, "Win a level to open the next one", 0.09, DIM),
        entity(id="duelHolder", name="multiplayerHolder", position=[edge, 0, BATTLE_FOOT_Z],
               children=[pressable_box("duel", "multiplayer", BATTLE_TILE, "button_wood"),
                         text("multiplayerLabel", 0, 0, "Online duel", 0.13)]),
        screen("levelSelect", "LevelSelectManager", "levelselectmanager", {"menuTapSfx": TAP_SFX}),
        entity(id="levelLocks", name="LevelLocks", components=[
            {"type": "MenuLevelLock", "fields": covers},
            {"type": "levelWonBadges", "fields": {"badges": [f"won{n}" for n in range(1, BATTLE_LEVELS + 1)]}}]),
    ]
    return entities + shared()


SCENES = {
    "splash": splash,
    "menu": main_menu,
    "onoffselect": mode_selection,
    "quit": quit_menu,
    CAMPAIGNS[1][0]: lambda: campaign_menu(1),
    CAMPAIGNS[2][0]: lambda: campaign_menu(2),
    "levelselect": level_selection,
}


def update_build_list(scenes_dir):
    path = os.path.join(scenes_dir, "build.json")
    with open(path, encoding="utf-8") as f:
        build = json.load(f)
    listed = [n for n in build.get("scenes", []) if n != "splash"]
    build["scenes"] = ["splash"] + listed + [n for n in SCENES if n != "splash" and n not in listed]
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(build, indent=2) + "\n")


def main():
    scenes_dir = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "scenes"))
    for name, make in SCENES.items():
        out = os.path.join(scenes_dir, name + ".json")
        with open(out, "w", encoding="utf-8") as f:
            f.write(scene_text(make()))
        print("wrote", os.path.relpath(out))
    update_build_list(scenes_dir)


if __name__ == "__main__":
    main()
