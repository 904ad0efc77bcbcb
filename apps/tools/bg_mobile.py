"""The battle ground's phone controls, for make_battleground_levels.py.

The template "battleground/ui/mobile" is the phone control panel: the game spawns it into every battle ground
level when it runs on a touch screen, so one set of level files serves phones and desktops. Its entity "Mobile"
holds the panel "Buttons": four direction buttons that move the camera while they are held, the switch of deploy
mode and the switch of what a tap does in selection mode. camera_controls() gives each level's camera its
controller and the box it may move in.
"""
import json

MOBILE_TEMPLATE = "battleground/ui/mobile"
# Laid out like the match screen, for a 1280 x 720 screen and scaled with the screen's height; the unit panel
# along the foot is this high, and the minimap hangs from the top right corner down to here.
UNIT_PANEL_HEIGHT = 156
ARROW_SIZE = 84
ARROW_GAP = 4
# The middle of the direction cross, from the bottom right corner.
CROSS_CENTRE = (-24 - 1.5 * ARROW_SIZE - ARROW_GAP, UNIT_PANEL_HEIGHT + 40 + 1.5 * ARROW_SIZE + ARROW_GAP)
SWITCH_SIZE = 96
DEPLOY_ON = [1, 0, 0, 1]  # deploy mode starts on; the switch is red while it is
MOVE_SPRITE = "phone_move_units"
SELECT_SPRITE = "phone_select_units"


def _rect(anchor, position, size):
    return {"type": "UiRect", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": [0.5, 0.5],
                                         "anchoredPosition": list(position), "sizeDelta": list(size)}}


def _image(sprite, colour=(1, 1, 1, 1)):
    return {"type": "UiImage", "fields": {"sprite": sprite, "color": list(colour), "raycastTarget": True,
                                          "preserveAspect": True}}


def _call(method, argument=None):
    binding = {"target": "root", "component": "Mobile", "method": method}
    if argument is not None:
        binding["argument"] = argument
    return binding


def _direction_button(direction, offset):
    x, y = CROSS_CENTRE
    dx, dy = offset
    step = ARROW_SIZE + ARROW_GAP
    return {"name": direction.capitalize() + " button",
            "components": [_rect((1, 0), (x + dx * step, y + dy * step), (ARROW_SIZE, ARROW_SIZE)),
                           _image("phone_arrow_" + direction), {"type": "UiButton"},
                           {"type": "UiEventTrigger", "fields": {
                               "onPress": [_call("moveCameraButtonDown", direction)],
                               "onRelease": [_call("moveCameraButtonUp", direction)]}}]}


def _switch(name, sprite, method, y, colour=(1, 1, 1, 1)):
    return {"name": name,
            "components": [_rect((0, 0), (24 + SWITCH_SIZE / 2, y), (SWITCH_SIZE, SWITCH_SIZE)),
                           _image(sprite, colour), {"type": "UiButton", "fields": {"onClick": [_call(method)]}}]}


def mobile_template():
    first = UNIT_PANEL_HEIGHT + 70 + SWITCH_SIZE / 2
    buttons = [_direction_button(d, o) for d, o in (("up", (0, 1)), ("down", (0, -1)), ("left", (-1, 0)),
                                                    ("right", (1, 0)))]
    buttons += [_switch("Deploy units button", "phone_deploy_units", "toggleDeployMode", first, DEPLOY_ON),
                _switch("Switch selection mode button", SELECT_SPRITE, "switchSelectionMode",
                        first + SWITCH_SIZE + 16)]
    root = {"id": "root", "name": "Mobile",
            "components": [
                # Over the match screen, under its dialogs' dimming only where they show: the controls hide
                # themselves whenever a dialog or the settings menu is up.
                {"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": 11,
                                              "scaleMode": "scaleWithScreenSize", "referenceResolution": [1280, 720],
                                              "matchWidthOrHeight": 1}},
                {"type": "Mobile", "fields": {"moveUnits": MOVE_SPRITE, "selectUnits": SELECT_SPRITE}}],
            "children": [{"name": "Buttons", "active": False, "children": buttons}]}
    return json.dumps({"entities": [root]}, indent=1) + "\n"


def camera_controls(border_ids):
    """The camera's controller and its box: border_ids names the entities X1, X2, Z1 and Z2 by scene id."""
    return [{"type": "CamController"},
            {"type": "CameraBorderRestrict", "fields": dict(border_ids)}]
