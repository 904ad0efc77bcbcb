/*
 * Turns the tree of entities under each root canvas into one flat list of nodes, a parent before
 * its children. layout() rebuilds it: each root gets a frame and a rect, then addNode() records a
 * widget and returns what its children inherit. hitAt() reads the nodes of the last layout(),
 * while resolve() and listGeometry() walk the parents afresh and need no nodes. Both ways share
 * rootPlacement(), placeChild() and childFrame(), so a change to one of these moves both alike.
 */
#include "platform/ui/uiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

// Matches by class address, so a component counts only if its class is exactly one of these. The
// lookups are static and run once.
WidgetParts partsOf(const Entity& e) {
    static const ComponentClass* rectClass = &classOf<UiRect>();
    static const ComponentClass* imageClass = &classOf<UiImage>();
    static const ComponentClass* rawImageClass = &classOf<UiRawImage>();
    static const ComponentClass* textClass = &classOf<UiText>();
    static const ComponentClass* outlineClass = &classOf<UiOutline>();
    static const ComponentClass* groupClass = &classOf<UiCanvasGroup>();
    static const ComponentClass* buttonClass = &classOf<UiButton>();
    static const ComponentClass* sliderClass = &classOf<UiSlider>();
    static const ComponentClass* dropdownClass = &classOf<UiDropdown>();
    static const ComponentClass* fieldClass = &classOf<UiInputField>();
    WidgetParts p;
    for (const auto& owned : e.components()) {
        Component* c = owned.get();
        if (c->isDestroyed()) continue;
        const ComponentClass* cls = &c->componentClass();
        if (cls == rectClass) {
            p.rect = static_cast<UiRect*>(c);
            continue;
        }
        // A disabled graphic, effect or control takes no part; a disabled rect still places the entity.
        if (!c->enabled()) continue;
        // If an entity has two of a kind, the later one wins. `selectable` likewise ends as the
        // last enabled control of any of the four kinds.
        if (cls == imageClass)
            p.image = static_cast<UiImage*>(c);
        else if (cls == rawImageClass)
            p.rawImage = static_cast<UiRawImage*>(c);
        else if (cls == textClass)
            p.text = static_cast<UiText*>(c);
        else if (cls == outlineClass)
            p.outline = static_cast<UiOutline*>(c);
        else if (cls == groupClass)
            p.group = static_cast<UiCanvasGroup*>(c);
        else if (cls == buttonClass)
            p.selectable = p.button = static_cast<UiButton*>(c);
        else if (cls == sliderClass)
            p.selectable = p.slider = static_cast<UiSlider*>(c);
        else if (cls == dropdownClass)
            p.selectable = p.dropdown = static_cast<UiDropdown*>(c);
        else if (cls == fieldClass)
            p.selectable = p.field = static_cast<UiInputField*>(c);
    }
    return p;
}

// Starts at the parent, so a canvas on the entity itself does not count.
bool insideAnotherCanvas(const Entity& e) {
    for (const Entity* p = e.parent(); p; p = p->parent())
        if (p->get<Canvas>()) return true;
    return false;
}

}  // namespace

bool isRootCanvas(const Entity& e) {
    return e.get<Canvas>() && !insideAnotherCanvas(e);
}

namespace {

// A child scaled by `scale` about its pivot (in the parent's units) inside a parent frame.
UiFrame childFrame(const UiFrame& parent, Vec2 pivot, Vec2 scale) {
    UiFrame f;
    // Shifts the origin so that the pivot stays where it was. With parent offset 10 and scale 2,
    // pivot 50 and scale 0.5, the offset is 10 + 2 * 50 * 0.5 = 60 and the scale 1. The pivot then
    // lies at 60 + 50 = 110, as it did at 10 + 2 * 50.
    f.offset = {parent.offset.x + parent.scale.x * pivot.x * (1 - scale.x),
                parent.offset.y + parent.scale.y * pivot.y * (1 - scale.y)};
    f.scale = {parent.scale.x * scale.x, parent.scale.y * scale.y};
    return f;
}

// Where a child lies in its parent's rect and the point it scales about.
void placeChild(const UiRect* rect, const ScreenRect& parentLocal, ScreenRect& local, Vec2& pivot) {
    if (rect) {
        UiRect::Placement p = rect->placeIn(parentLocal);
        local = p.rect;
        pivot = p.pivotPoint;
    } else {
        // Without a rect of its own the entity covers its parent's, so plain grouping entities
        // pass the space on unchanged.
        local = parentLocal;
        pivot = parentLocal.center();
    }
}

Vec2 scaleOf(const Entity& e) {
    Vec3 s = e.localScale();
    return {s.x, s.y};
}

}  // namespace

// Adding a canvas twice has no effect. The pointers are not owned and layout() reads through them,
// so a canvas must be removed before its memory goes.
void UiLayout::addCanvas(Canvas* canvas) {
    if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end()) canvases.push_back(canvas);
}

void UiLayout::removeCanvas(Canvas* canvas) {
    std::erase(canvases, canvas);
}

void UiLayout::layout() {
    laidOut.clear();
    canvasLayers.clear();
    sorted.clear();
    // A canvas inside another is left out here, because layoutChildren() reaches it as an ordinary
    // child and it would otherwise be laid out twice.
    for (Canvas* c : canvases)
        if (!c->isDestroyed() && c->isActiveAndEnabled() && !insideAnotherCanvas(c->entity()))
            sorted.push_back({c, static_cast<uint32_t>(sorted.size())});
    // World panels first (they are drawn with the scene), then screen canvases by their order.
    std::sort(sorted.begin(), sorted.end(), [](const Listed& x, const Listed& y) {
        const Canvas* a = x.canvas;
        const Canvas* b = y.canvas;
        bool aScreen = a->renderMode == CanvasRenderMode::screenSpace;
        bool bScreen = b->renderMode == CanvasRenderMode::screenSpace;
        if (aScreen != bScreen) return !aScreen;
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return x.place < y.place;
    });
    for (const Listed& l : sorted) layoutCanvas(*l.canvas);
}

bool UiLayout::rootPlacement(const Canvas& c, UiFrame& frame, ScreenRect& local) const {
    frame = {};
    if (c.renderMode == CanvasRenderMode::screenSpace) {
        // The rect is in canvas units and the frame scales it back to pixels: a 1440-line screen
        // at k = 2 gives 720 units.
        float k = c.screenScale();
        frame.scale = {k, k};
        local = {0, 0, static_cast<float>(world.screen.width) / k, static_cast<float>(world.screen.height) / k};
        return true;
    }
    const UiRect* r = c.entity().get<UiRect>();
    Vec2 size = r ? r->sizeDelta : Vec2{100, 100};
    Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
    // Puts the origin at the pivot: size 100 with pivot 0.5 runs from -50 to 50. The frame keeps
    // its default, since the layer's toWorld matrix places the panel.
    local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return false;
}

void UiLayout::layoutCanvas(Canvas& c) {
    Inherited root;
    // Taken before the layer is pushed, so it is the index that layer will have; the nodes below
    // find their layer by it.
    root.layer = static_cast<uint16_t>(canvasLayers.size());
    UiDrawLayer layer;
    layer.sortOrder = c.sortOrder;
    root.worldSpace = !rootPlacement(c, root.frame, root.local);
    layer.worldSpace = root.worldSpace;
    if (root.worldSpace) layer.toWorld = c.entity().localToWorld();
    canvasLayers.push_back(layer);
    root.visualFrame = root.frame;
    Entity& e = c.entity();
    Inherited down = addNode(e, partsOf(e), root.frame, root.visualFrame, root.local, root);
    layoutChildren(e, down);
}

void UiLayout::layoutChildren(const Entity& parent, const Inherited& up) {
    for (Entity* child : parent.children()) {
        // Skipping a child skips its whole subtree.
        if (child->isDestroyed() || !child->activeInHierarchy()) continue;
        WidgetParts parts = partsOf(*child);
        ScreenRect local;
        Vec2 pivot;
        placeChild(parts.rect, up.local, local, pivot);
        Vec2 scale = scaleOf(*child);
        UiFrame frame = childFrame(up.frame, pivot, scale);
        UiFrame visual = childFrame(up.visualFrame, pivot, scale);
        // A held button shrinks about its centre, whatever its pivot; only its drawing moves, so the
        // release still lands where the press did.
        if (parts.button && parts.button->isPressed() && parts.button->isInteractable()) {
            // At 0.9 a button 100 wide is drawn 90 wide, 5 in from each side. Its children inherit
            // this visual frame, so a label shrinks along with it.
            float k = parts.button->pressedScale;
            visual = childFrame(visual, local.center(), {k, k});
        }
        Inherited down = addNode(*child, parts, frame, visual, local, up);
        layoutChildren(*child, down);
    }
}

UiLayout::Inherited UiLayout::addNode(Entity& e, const WidgetParts& parts, const UiFrame& frame, const UiFrame& visual,
                                      const ScreenRect& local, const Inherited& up) {
    UiNode n;
    n.entity = &e;
    n.parts = parts;
    n.layer = up.layer;
    n.worldSpace = up.worldSpace;
    n.frame = frame;
    n.visualFrame = visual;
    n.local = local;
    n.rect = frame.toScreen(local);
    n.visualRect = visual.toScreen(local);
    n.clipped = up.clipped;
    n.clip = up.clip;
    n.visualClip = up.visualClip;
    n.alpha = up.alpha;
    n.blocks = up.blocks;
    // A group acts on its own widget and all below it. Alphas multiply, 0.5 within 0.5 giving
    // 0.25, and once blocking is off no group further down can turn it on again.
    if (parts.group) {
        n.alpha *= std::clamp(parts.group->alpha, 0.0f, 1.0f);
        if (!parts.group->blocksRaycasts) n.blocks = false;
    }
    // Alpha plays no part, so a fully transparent widget still takes the pointer. A control takes
    // it even without a graphic.
    n.target =
        n.blocks && ((parts.image && parts.image->raycastTarget) || (parts.rawImage && parts.rawImage->raycastTarget) ||
                     (parts.text && parts.text->raycastTarget) || parts.selectable);
    laidOut.push_back(n);

    Inherited down = up;
    down.frame = frame;
    down.visualFrame = visual;
    down.local = local;
    down.alpha = n.alpha;
    down.blocks = n.blocks;
    // The clip goes to the children only; the node itself keeps the one it inherited. Intersecting
    // means that nested clips can only narrow.
    if (parts.rect && parts.rect->clipChildren) {
        down.clip = up.clipped ? up.clip.intersect(n.rect) : n.rect;
        down.visualClip = up.clipped ? up.visualClip.intersect(n.visualRect) : n.visualRect;
        down.clipped = true;
    }
    return down;
}

bool UiLayout::resolve(const Entity& e, bool parentOnly, UiFrame& frame, ScreenRect& local) {
    lineage.clear();
    size_t root = SIZE_MAX;
    for (const Entity* p = &e; p; p = p->parent()) {
        lineage.push_back(p);
        // Overwritten at each canvas met on the way up, so the topmost one remains.
        if (p->get<Canvas>()) root = lineage.size() - 1;
    }
    if (root == SIZE_MAX) return false;
    const Canvas* canvas = lineage[root]->get<Canvas>();
    // The outputs are already written when this fails, so callers must not use them after a false
    // result.
    if (!rootPlacement(*canvas, frame, local)) return false;
    size_t stop = parentOnly ? 1 : 0;
    if (root < stop) return false;  // the canvas root has no parent in its canvas
    // Runs from just below the root down to `stop`. For a widget in a panel in a canvas, root is
    // 2: indices 1 and 0 are visited, or only 1 with parentOnly. The shrinking of a held button is
    // not applied here.
    for (size_t i = root; i-- > stop;) {
        const Entity& child = *lineage[i];
        ScreenRect childLocal;
        Vec2 pivot;
        placeChild(child.get<UiRect>(), local, childLocal, pivot);
        frame = childFrame(frame, pivot, scaleOf(child));
        local = childLocal;
    }
    return true;
}

Entity* UiLayout::hitAt(Vec2 p) const {
    // From the back, because children and later siblings come after what they cover.
    for (size_t i = laidOut.size(); i-- > 0;) {
        const UiNode& n = laidOut[i];
        if (n.worldSpace || !n.target) continue;
        // Checked again because either may have changed since layout() ran.
        if (n.entity->isDestroyed() || !n.entity->activeInHierarchy()) continue;
        if (!n.rect.contains(p) || (n.clipped && !n.clip.contains(p))) continue;
        return n.entity;
    }
    return nullptr;
}

UiListGeometry UiLayout::listGeometry(UiDropdown& d) {
    UiListGeometry g;
    UiFrame frame;
    ScreenRect local;
    // An early return leaves `valid` false, though the box may already be filled in.
    if (!resolve(d.entity(), false, frame, local)) return g;
    g.box = frame.toScreen(local);
    g.rows = static_cast<int>(d.options.size());
    g.rowHeight = g.box.height;
    // A mirrored widget has a negative scale, but sizes need a positive one.
    g.unitScale = std::fabs(frame.scale.y);
    if (g.rows == 0 || g.rowHeight <= 0) return g;
    // With y growing upwards, a box at y 100, 30 high, with 5 options needs 150. On a 720-line
    // screen 100 - 150 is below 0 and the room above, 720 - 130 = 590, exceeds 100, so the list
    // starts at 130.
    float height = g.rowHeight * static_cast<float>(g.rows);
    // Below the box, unless it does not fit there and there is more room above.
    bool below = g.box.y - height >= 0 || g.box.y >= static_cast<float>(world.screen.height) - g.box.yMax();
    g.list = {g.box.x, below ? g.box.y - height : g.box.yMax(), g.box.width, height};
    g.valid = true;
    return g;
}

int UiListGeometry::rowAt(Vec2 p) const {
    if (!valid || !list.contains(p)) return -1;
    // Rows count from the top. In a list from 0 to 150 with rows of 30, y 140 gives 10 / 30, row
    // 0; the bottom edge gives 5, which the clamp makes 4.
    int row = static_cast<int>((list.yMax() - p.y) / rowHeight);
    return std::clamp(row, 0, rows - 1);
}

}  // namespace crown
