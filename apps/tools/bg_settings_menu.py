"""The battle ground's settings menu: the template "battleground/ui/settingsMenu" and the gear buttons that open it.

Used by make_battleground_levels.py, which nests the menu in the match screen (instance id "settings") and puts a
gear on the game panel and on the start panel. The menu is its own screen canvas over the match screen: a dimmed
screen with a parchment board, four pages behind tabs, the dropdowns and sliders of the settings and a close
button. Another screen that carries it (the duel) sets its own values on the instance, for example
{"template": "battleground/ui/settingsMenu", "components": [{"type": "Settings", "fields": {"multiplayer": true}}]}.
"""
import json
import os

import make_battleground_levels as ui

TEMPLATE = "battleground/ui/settingsMenu"
# The id of the menu's instance inside the match screen, for the gear buttons' bindings.
INSTANCE_ID = "settings"

# The quality levels of the engine, lowest first; their order is the stored index.
QUALITY_LEVELS = ["Low", "Medium", "High", "Ultra"]

# Laid out for 1280 x 720 like the match screen, and drawn over it.
SORT_ORDER = 20
BOARD = (880, 600)
TABS_TOP = 96          # from the board's top to the tabs' top
TAB_SIZE = (190, 56)
PAGE_TOP = 166         # from the board's top to the pages' top
PAGE_BOTTOM = 124      # from the board's foot to the pages' foot, above the close button
ROW_HEIGHT = 48
CONTROL_WIDTH = 390
TITLE_RED = [0.55, 0.16, 0.08, 1]
PAGE_INSET = [0.89, 0.8, 0.62, 0.85]
TAB_MARK = [0.78, 0.5, 0.14, 1]
SLIDER_BACK = [0.3, 0.2, 0.12, 0.95]
SLIDER_FILL = [0.85, 0.62, 0.25, 1]
SLIDER_HANDLE = [0.98, 0.93, 0.8, 1]
LIST_HIGHLIGHT = [0.93, 0.75, 0.4, 1]
DROPDOWN_FACE = [0.99, 0.96, 0.88, 1]
DROPDOWN_EDGE = [0.35, 0.22, 0.1, 0.9]
DIM = [0, 0, 0, 0.4]

# The pages: (entity name, tab name, tab caption, operation that shows it).
PAGES = [
    ("General panel", "General tab", "General", "GeneralPanelActive"),
    ("Music panel", "Sound tab", "Sound", "MusicPanelActive"),
    ("Lighting panel", "Lighting tab", "Lighting", "LightningPanelActive"),
    ("Camera panel", "Camera tab", "Camera", "CameraPanelActive"),
]

# Dropdowns: (field of Settings, id, caption, entries in index order, operation).
GENERAL_DROPDOWNS = [
    ("qualityDropdown", "quality", "Quality", QUALITY_LEVELS, "SetQuality"),
    ("antiAliasingDropdown", "antiAliasing", "Anti-aliasing", ["Off", "2x", "4x", "8x"], "AntiAliasing"),
    ("VsyncDropdown", "vsync", "Vertical sync", ["Off", "Every frame", "Every second frame"], "VSync"),
    ("textureQualityDropdown", "textureQuality", "Texture quality", ["Full", "Half", "Quarter", "Eighth"],
     "TextureQuality"),
    ("blendWeightsDropdown", "blendWeights", "Bone weights", ["1 bone", "2 bones", "4 bones"], "SetBlendWeights"),
    ("anisotropicFilteringDropdown", "anisotropicFiltering", "Anisotropic filtering", ["Off", "On", "Forced on"],
     "SetAnisotropicFiltering"),
]
LIGHTING_DROPDOWNS = [
    ("shadowCascadesDropdown", "shadowCascades", "Shadow cascades", ["None", "2 cascades", "4 cascades"],
     "SetShadowCascades"),
    ("shadowProjectionDropdown", "shadowProjection", "Shadow fit", ["Close fit", "Stable fit"], "SetShadowProjection"),
]

# Sliders: (field of Settings, id, caption, lowest, highest, value placed in the scene, operation). The placed
# values are the defaults a new player gets: the brightness keeps the renderer's own soft light, the shadow
# distance the default quality level's, the camera a comfortable pace over the field: 20 units a second, 4 units
# a wheel notch, a quarter of a degree of look a pixel, up to 40 degrees either way.
VOLUME_SLIDER = ("volumeSlider", "volume", "Master volume", 0, 1, 1, "SetVolume")
LIGHTING_SLIDERS = [
    ("brightnessSlider", "brightness", "Brightness", 0, 1, 0.61, "SetAmbientLight"),
    ("shadowDistanceSlider", "shadowDistance", "Shadow distance", 0, 300, 100, "SetShadowDistance"),
]
CAMERA_SLIDERS = [
    ("camMoveSpeedSlider", "camMoveSpeed", "Move speed", 0, 60, 20, "SetCamMoveSpeed"),
    ("camZoomSpeedSlider", "camZoomSpeed", "Zoom speed", 0, 20, 4, "SetCamZoomSpeed"),
    ("camMouseSensitivitySlider", "camMouseSensitivity", "Mouse sensitivity", 0, 1, 0.25, "SetCamMouseSensitivity"),
    ("camClampAngleSlider", "camClampAngle", "Look angle", 0, 80, 40, "SetCamClampAngle"),
]


def call(method):
    return {"target": "root", "component": "Settings", "method": method}


def taps(method):
    return [call(method)]


def row(index, name, caption, control):
    """One line of a page: the caption on the left, the control on the right."""
    return ui.node(name, [ui.rect((0, 1), (1, 1), (0.5, 1), (0, -14 - index * ROW_HEIGHT), (-40, ROW_HEIGHT - 6))], [
        ui.label("Caption", caption, 22, ui.DARK_INK, "middleLeft", True, shadow=False,
                 r=ui.rect((0, 0), (0, 1), (0, 0.5), (18, 0), (340, 0))),
        control])


def dropdown(index, entry):
    _, ident, caption, entries, method = entry
    box = ui.node(caption + " dropdown", [
        ui.at((1, 0.5), (-12, 0), (CONTROL_WIDTH, ROW_HEIGHT - 10), (1, 0.5)),
        ui.image(DROPDOWN_FACE), ui.outline(DROPDOWN_EDGE, (2, -2)),
        {"type": "UiDropdown", "fields": {"options": entries, "fontSize": 20, "textColor": ui.DARK_INK,
                                          "listColor": ui.PARCHMENT, "itemHighlightColor": LIST_HIGHLIGHT,
                                          "onValueChanged": taps(method)}}], ident=ident)
    return row(index, caption + " row", caption, box)


def slider(index, entry):
    _, ident, caption, low, high, value, method = entry
    track = ui.node(caption + " slider", [
        ui.at((1, 0.5), (-22, 0), (CONTROL_WIDTH - 20, 22), (1, 0.5)),
        {"type": "UiSlider", "fields": {"minValue": low, "maxValue": high, "value": value,
                                        "backgroundColor": SLIDER_BACK, "fillColor": SLIDER_FILL,
                                        "handleColor": SLIDER_HANDLE, "onValueChanged": taps(method)}}], ident=ident)
    return row(index, caption + " row", caption, track)


def page(index, rows):
    name, _, _, _ = PAGES[index]
    # A mark under this page's tab: only the page shown shows its mark, so the tab in front is underlined.
    tab_x = tab_offset(index)
    mark = ui.node("Tab mark", [ui.rect((0.5, 1), (0.5, 1), (0.5, 0), (tab_x, 2), (TAB_SIZE[0] - 20, 6)),
                                ui.image(TAB_MARK, raycast=False)])
    return ui.node(name, [ui.rect((0, 0), (1, 1), (0.5, 0.5), (0, (PAGE_BOTTOM - PAGE_TOP) / 2),
                                  (-120, -(PAGE_TOP + PAGE_BOTTOM))),
                          ui.image(PAGE_INSET, raycast=True)], [mark] + rows, ident=ident_of(name))


def ident_of(name):
    words = name.split()
    return words[0].lower() + "".join(w.capitalize() for w in words[1:])


def tab_offset(index):
    return (index - (len(PAGES) - 1) / 2) * (TAB_SIZE[0] + 10)


def tabs():
    buttons = []
    for i, (_, tab_name, caption, method) in enumerate(PAGES):
        buttons.append(ui.button(tab_name, caption, ui.rect((0.5, 1), (0.5, 1), (0.5, 1), (tab_offset(i), -TABS_TOP),
                                                            TAB_SIZE), taps(method), size=22))
    return buttons


def general_page():
    return page(0, [dropdown(i, entry) for i, entry in enumerate(GENERAL_DROPDOWNS)])


def music_page():
    mute = ui.button("Mute button", "Mute", ui.at((1, 0.5), (-12, 0), (170, ROW_HEIGHT - 8), (1, 0.5)), taps("Mute"),
                     sprite="button_parchment", size=20)
    return page(1, [slider(0, VOLUME_SLIDER), row(1, "Mute row", "Sound", mute)])


def lighting_page():
    rows = [slider(i, entry) for i, entry in enumerate(LIGHTING_SLIDERS)]
    rows += [dropdown(len(rows) + i, entry) for i, entry in enumerate(LIGHTING_DROPDOWNS)]
    return page(2, rows)


def camera_page():
    return page(3, [slider(i, entry) for i, entry in enumerate(CAMERA_SLIDERS)])


def settings_fields():
    fields = {"multiplayer": False, "deleteSavedKeys": False}
    for field, ident, *_ in GENERAL_DROPDOWNS + LIGHTING_DROPDOWNS + [VOLUME_SLIDER] + LIGHTING_SLIDERS + CAMERA_SLIDERS:
        fields[field] = ident
    return fields


def template_text():
    close = ui.button("Close button", "Close", ui.rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 30), (200, 76)),
                      taps("closeSettingsMenu"), size=26)
    board = ui.node("Board", [ui.at((0.5, 0.5), (0, 0), BOARD), ui.image(ui.PARCHMENT, "panel_wide")], [
        ui.label("Title", "Settings", 44, TITLE_RED, bold=True, r=ui.rect((0, 1), (1, 1), (0.5, 1), (0, -24), (-40, 64))),
        *tabs(),
        general_page(), music_page(), lighting_page(), camera_page(),
        close])
    content = ui.node("Settings menu content", [ui.fill(), ui.image(DIM, raycast=True)], [board],
                      ident="content")
    root = {"id": "root", "name": "Settings menu",
            "components": [{"type": "Canvas", "fields": {"renderMode": "screenSpace", "sortOrder": SORT_ORDER,
                                                         "scaleMode": "scaleWithScreenSize",
                                                         "referenceResolution": [1280, 720], "matchWidthOrHeight": 1}},
                           {"type": "Settings", "fields": settings_fields()}],
            "children": [content]}
    return json.dumps({"entities": [root]}, indent=1) + "\n"


def instance():
    """The menu as the match screen carries it."""
    return {"id": INSTANCE_ID, "template": TEMPLATE}


def gear_button(name, r):
    """A wooden button with the gear on it that opens the menu of the match screen's instance."""
    opens = ui.tap_sfx() + [{"target": INSTANCE_ID + "/root", "component": "Settings", "method": "openSettingsMenu"}]
    icon = ui.node("Icon", [ui.fill(7), ui.image([1, 1, 1, 1], "icon_gear", raycast=False, preserveAspect=True)])
    return ui.node(name, [r, ui.image([1, 1, 1, 1], "button"), {"type": "UiButton", "fields": {"onClick": opens}}],
                   [icon])


def outputs(assets):
    return {os.path.join(assets, "templates", *TEMPLATE.split("/")) + ".json": template_text()}
