#pragma once
// Where every widget of the interface is this frame: the root canvases in drawing order, and for each widget its
// frame, rect, clip, alpha and whether it takes the pointer; also where an open dropdown's list lies.
#include <cstdint>
#include <vector>

#include "platform/math/vec.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiTypes.h"

namespace crown {

class World;
class Entity;
class Canvas;
class UiRect;
class UiImage;
class UiRawImage;
class UiText;
class UiOutline;
class UiCanvasGroup;
class UiSelectable;
class UiButton;
class UiSlider;
class UiDropdown;
class UiInputField;

// The components of one entity that the interface cares about.
struct WidgetParts {
    UiRect* rect = nullptr;
    UiImage* image = nullptr;
    UiRawImage* rawImage = nullptr;
    UiText* text = nullptr;
    UiOutline* outline = nullptr;
    UiCanvasGroup* group = nullptr;
    UiSelectable* selectable = nullptr;
    UiButton* button = nullptr;
    UiSlider* slider = nullptr;
    UiDropdown* dropdown = nullptr;
    UiInputField* field = nullptr;
};

// One widget as laid out this frame.
struct UiNode {
    Entity* entity = nullptr;
    WidgetParts parts;
    uint16_t layer = 0;
    bool worldSpace = false;
    UiFrame frame;        // where the widget is
    UiFrame visualFrame;  // where it is drawn: a held button shrinks
    ScreenRect local;     // its rect in its own units
    ScreenRect rect;
    ScreenRect visualRect;
    bool clipped = false;
    ScreenRect clip;
    ScreenRect visualClip;
    float alpha = 1;
    bool blocks = true;
    bool target = false;
};

// An open dropdown's list on the screen: one row per option, below its box unless there is more room above.
struct UiListGeometry {
    bool valid = false;
    ScreenRect box;
    ScreenRect list;
    float rowHeight = 0;
    float unitScale = 1;  // pixels per canvas unit at the dropdown
    int rows = 0;

    // The row under a screen point, or -1 off the list.
    int rowAt(Vec2 p) const;
};

// A canvas with no canvas above it: the root of a tree of widgets.
bool isRootCanvas(const Entity& e);

class UiLayout {
public:
    explicit UiLayout(World& world) : world(world) {}

    void addCanvas(Canvas* canvas);
    void removeCanvas(Canvas* canvas);

    // Lays out every active root canvas: world panels first (drawn with the scene), then screen canvases by order.
    void layout();
    const std::vector<UiNode>& nodes() const { return laidOut; }
    const std::vector<UiDrawLayer>& layers() const { return canvasLayers; }

    // The top-most widget of a screen canvas under a screen point that takes the pointer, or null.
    Entity* hitAt(Vec2 p) const;
    // Walks from the root canvas down to `e` (or to its parent). False outside a screen canvas.
    bool resolve(const Entity& e, bool parentOnly, UiFrame& frame, ScreenRect& local);
    UiListGeometry listGeometry(UiDropdown& d);

private:
    // What a parent hands down to its children.
    struct Inherited {
        UiFrame frame, visualFrame;
        ScreenRect local;
        bool clipped = false;
        ScreenRect clip, visualClip;
        float alpha = 1;
        bool blocks = true;
        uint16_t layer = 0;
        bool worldSpace = false;
    };

    World& world;
    std::vector<Canvas*> canvases;
    // Canvases with their place in the list, which settles equal orders: a plain sort then keeps them as a
    // stable one would, without the buffer a stable sort takes every frame.
    struct Listed {
        Canvas* canvas;
        uint32_t place;
    };
    std::vector<Listed> sorted;
    std::vector<UiNode> laidOut;
    std::vector<UiDrawLayer> canvasLayers;
    std::vector<const Entity*> lineage;

    // The frame and rect of a canvas root; false for a world panel.
    bool rootPlacement(const Canvas& c, UiFrame& frame, ScreenRect& local) const;
    void layoutCanvas(Canvas& c);
    void layoutChildren(const Entity& parent, const Inherited& up);
    Inherited addNode(Entity& e, const WidgetParts& parts, const UiFrame& frame, const UiFrame& visual,
                      const ScreenRect& local, const Inherited& up);
};

}  // namespace crown
