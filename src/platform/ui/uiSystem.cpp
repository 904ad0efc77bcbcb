#include "platform/ui/uiSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/textureLibrary.h"
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

// How far a pressed pointer travels before it drags, in pixels of a 720-line screen.
constexpr float dragThresholdAt720 = 8;
constexpr float referenceScreenHeight = 720;
// Insets of the texts drawn by the controls themselves, in canvas units.
constexpr float fieldPadding = 8;
constexpr float captionPadding = 10;
constexpr float arrowWidth = 24;
constexpr float caretWidth = 2;
constexpr float caretBlinkSeconds = 0.5f;
// Without the window's font: a typical glyph of a proportional sans face is a little over half an em wide.
constexpr float averageGlyphEm = 0.55f;
constexpr float arrowEm = 0.7f;
constexpr float hoveredRowAlpha = 0.5f;
constexpr const char* arrowGlyph = "\xE2\x96\xBC";  // a small triangle pointing down

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color fade(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

// The components of one entity that the interface cares about.
struct WidgetParts {
    UiRect* rect = nullptr;
    UiImage* image = nullptr;
    UiText* text = nullptr;
    UiOutline* outline = nullptr;
    UiCanvasGroup* group = nullptr;
    UiSelectable* selectable = nullptr;
    UiButton* button = nullptr;
    UiSlider* slider = nullptr;
    UiDropdown* dropdown = nullptr;
    UiInputField* field = nullptr;
};

WidgetParts partsOf(const Entity& e) {
    static const ComponentClass* rectClass = &classOf<UiRect>();
    static const ComponentClass* imageClass = &classOf<UiImage>();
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
        if (cls == imageClass)
            p.image = static_cast<UiImage*>(c);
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

bool insideAnotherCanvas(const Entity& e) {
    for (const Entity* p = e.parent(); p; p = p->parent())
        if (p->get<Canvas>()) return true;
    return false;
}

bool isRootCanvas(const Entity& e) {
    return e.get<Canvas>() && !insideAnotherCanvas(e);
}

// A child scaled by `scale` about its pivot (in the parent's units) inside a parent frame.
UiFrame childFrame(const UiFrame& parent, Vec2 pivot, Vec2 scale) {
    UiFrame f;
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
        local = parentLocal;
        pivot = parentLocal.center();
    }
}

Vec2 scaleOf(const Entity& e) {
    Vec3 s = e.localScale();
    return {s.x, s.y};
}

bool isSelfOrAncestor(const Entity& ancestor, const Entity* e) {
    for (; e; e = e->parent())
        if (e == &ancestor) return true;
    return false;
}

size_t characterCount(std::string_view text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool handles(const Entity& e, PointerEventKind kind) {
    for (const auto& owned : e.components()) {
        Component* c = owned.get();
        if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (h && (h->handledPointerEvents() & kind)) return true;
    }
    return false;
}

// The widget itself or the nearest parent in its canvas that takes this kind of event.
Entity* handlerFor(Entity* hit, PointerEventKind kind) {
    for (Entity* e = hit; e; e = e->parent()) {
        if (handles(*e, kind)) return e;
        if (isRootCanvas(*e)) break;
    }
    return nullptr;
}

// `live` events go to active, enabled components only; endings (exit, up) reach any component still there,
// so that a control switched off under the pointer does not stay pressed.
void send(Entity* e, PointerEventKind kind, const PointerEvent& ev, bool live) {
    if (!e || e->isDestroyed()) return;
    const auto& list = e->components();
    // By index: a handler may add components.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c->isDestroyed() || (live && !c->isActiveAndEnabled())) continue;
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (!h || !(h->handledPointerEvents() & kind)) continue;
        switch (kind) {
            case pointerEnter:
                h->onPointerEnter(ev);
                break;
            case pointerExit:
                h->onPointerExit(ev);
                break;
            case pointerDown:
                h->onPointerDown(ev);
                break;
            case pointerUp:
                h->onPointerUp(ev);
                break;
            case pointerClick:
                h->onPointerClick(ev);
                break;
            case pointerDrag:
                h->onPointerDrag(ev);
                break;
            default:
                break;
        }
    }
}

bool holds(const std::vector<Ref<Entity>>& list, const Ref<Entity>& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

}  // namespace

struct UiSystem::State {
    struct Node {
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
        Color tint = Color::white();
    };

    // What a parent hands down to its children during layout.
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

    struct Pointer {
        int id = mousePointerId;
        bool touch = false;
        bool ended = false;  // a touch that lifted last frame; dropped at the next update
        Vec2 position, previous;
        bool over = false;
        std::vector<Ref<Entity>> hovered;  // the widget under it and its parents, innermost first
        bool pressed = false;
        bool eligibleForClick = false;
        bool dragging = false;
        bool onList = false;  // the press landed on the open dropdown list or closed it
        int listRow = -1;
        Vec2 pressPosition;
        Ref<Entity> pressTarget, clickTarget, dragTarget;
    };

    struct ListGeometry {
        bool valid = false;
        ScreenRect box;
        ScreenRect list;
        float rowHeight = 0;
        float unitScale = 1;  // pixels per canvas unit at the dropdown
        int rows = 0;
    };

    struct StringFix {
        size_t item;
        bool texture;
        size_t offset, length;
    };

    State(UiSystem& ui, World& world) : ui(ui), world(world) {}

    UiSystem& ui;
    World& world;
    std::vector<Canvas*> canvases;
    std::vector<Canvas*> sorted;
    std::vector<Node> nodes;
    std::vector<UiDrawLayer> layers;
    std::vector<const Entity*> lineage;
    std::vector<Ref<Entity>> chain;
    std::vector<Pointer> pointers;
    std::vector<int> seenFingers;
    std::vector<StringFix> fixes;
    UiDrawList list;
    bool listBuilt = false;
    Ref<UiInputField> focused;
    double focusedAt = 0;
    Ref<UiDropdown> expanded;
    int hoveredRow = -1;
    bool mouseSeen = false;
    bool raisedPointerFlag = false;
    TextMeasure measure;

    // ---- Layout -----------------------------------------------------------------------------------------

    void layout() {
        nodes.clear();
        layers.clear();
        sorted.clear();
        for (Canvas* c : canvases)
            if (!c->isDestroyed() && c->isActiveAndEnabled() && !insideAnotherCanvas(c->entity())) sorted.push_back(c);
        // World panels first (they are drawn with the scene), then screen canvases by their order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Canvas* a, const Canvas* b) {
            bool aScreen = a->renderMode == CanvasRenderMode::screenSpace;
            bool bScreen = b->renderMode == CanvasRenderMode::screenSpace;
            if (aScreen != bScreen) return !aScreen;
            return a->sortOrder < b->sortOrder;
        });
        for (Canvas* c : sorted) layoutCanvas(*c);
    }

    // The frame and rect of a canvas root.
    bool rootPlacement(const Canvas& c, UiFrame& frame, ScreenRect& local) const {
        frame = {};
        if (c.renderMode == CanvasRenderMode::screenSpace) {
            float k = c.screenScale();
            frame.scale = {k, k};
            local = {0, 0, static_cast<float>(world.screen.width) / k, static_cast<float>(world.screen.height) / k};
            return true;
        }
        const UiRect* r = c.entity().get<UiRect>();
        Vec2 size = r ? r->sizeDelta : Vec2{100, 100};
        Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
        local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        return false;
    }

    void layoutCanvas(Canvas& c) {
        Inherited root;
        root.layer = static_cast<uint16_t>(layers.size());
        UiDrawLayer layer;
        layer.sortOrder = c.sortOrder;
        root.worldSpace = !rootPlacement(c, root.frame, root.local);
        layer.worldSpace = root.worldSpace;
        if (root.worldSpace) layer.toWorld = c.entity().localToWorld();
        layers.push_back(layer);
        root.visualFrame = root.frame;
        Entity& e = c.entity();
        Inherited down = addNode(e, partsOf(e), root.frame, root.visualFrame, root.local, root);
        layoutChildren(e, down);
    }

    void layoutChildren(const Entity& parent, const Inherited& up) {
        for (Entity* child : parent.children()) {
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
                float k = parts.button->pressedScale;
                visual = childFrame(visual, local.center(), {k, k});
            }
            Inherited down = addNode(*child, parts, frame, visual, local, up);
            layoutChildren(*child, down);
        }
    }

    Inherited addNode(Entity& e, const WidgetParts& parts, const UiFrame& frame, const UiFrame& visual,
                      const ScreenRect& local, const Inherited& up) {
        Node n;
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
        if (parts.group) {
            n.alpha *= std::clamp(parts.group->alpha, 0.0f, 1.0f);
            if (!parts.group->blocksRaycasts) n.blocks = false;
        }
        n.target = n.blocks && ((parts.image && parts.image->raycastTarget) ||
                                (parts.text && parts.text->raycastTarget) || parts.selectable);
        nodes.push_back(n);

        Inherited down = up;
        down.frame = frame;
        down.visualFrame = visual;
        down.local = local;
        down.alpha = n.alpha;
        down.blocks = n.blocks;
        if (parts.rect && parts.rect->clipChildren) {
            down.clip = up.clipped ? up.clip.intersect(n.rect) : n.rect;
            down.visualClip = up.clipped ? up.visualClip.intersect(n.visualRect) : n.visualRect;
            down.clipped = true;
        }
        return down;
    }

    // Walks from the root canvas down to `e` (or to its parent). False outside a screen canvas.
    bool resolve(const Entity& e, bool parentOnly, UiFrame& frame, ScreenRect& local) {
        lineage.clear();
        size_t root = SIZE_MAX;
        for (const Entity* p = &e; p; p = p->parent()) {
            lineage.push_back(p);
            if (p->get<Canvas>()) root = lineage.size() - 1;
        }
        if (root == SIZE_MAX) return false;
        const Canvas* canvas = lineage[root]->get<Canvas>();
        if (!rootPlacement(*canvas, frame, local)) return false;
        size_t stop = parentOnly ? 1 : 0;
        if (root < stop) return false;  // the canvas root has no parent in its canvas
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

    Entity* hitAt(Vec2 p) const {
        for (size_t i = nodes.size(); i-- > 0;) {
            const Node& n = nodes[i];
            if (n.worldSpace || !n.target) continue;
            if (n.entity->isDestroyed() || !n.entity->activeInHierarchy()) continue;
            if (!n.rect.contains(p) || (n.clipped && !n.clip.contains(p))) continue;
            return n.entity;
        }
        return nullptr;
    }

    // ---- The open dropdown list -------------------------------------------------------------------------

    UiDropdown* openDropdown() {
        UiDropdown* d = expanded.get();
        if (d && (!d->isInteractable() || d->options.empty())) {
            expanded.reset();
            d = nullptr;
        }
        return d;
    }

    ListGeometry listGeometry(UiDropdown& d) {
        ListGeometry g;
        UiFrame frame;
        ScreenRect local;
        if (!resolve(d.entity(), false, frame, local)) return g;
        g.box = frame.toScreen(local);
        g.rows = static_cast<int>(d.options.size());
        g.rowHeight = g.box.height;
        g.unitScale = std::fabs(frame.scale.y);
        if (g.rows == 0 || g.rowHeight <= 0) return g;
        float height = g.rowHeight * static_cast<float>(g.rows);
        // Below the box, unless it does not fit there and there is more room above.
        bool below = g.box.y - height >= 0 || g.box.y >= static_cast<float>(world.screen.height) - g.box.yMax();
        g.list = {g.box.x, below ? g.box.y - height : g.box.yMax(), g.box.width, height};
        g.valid = true;
        return g;
    }

    static int rowAt(const ListGeometry& g, Vec2 p) {
        if (!g.valid || !g.list.contains(p)) return -1;
        int row = static_cast<int>((g.list.yMax() - p.y) / g.rowHeight);
        return std::clamp(row, 0, g.rows - 1);
    }

    // ---- Pointers ---------------------------------------------------------------------------------------

    Pointer& pointerFor(int id, bool touch, Vec2 position) {
        for (Pointer& p : pointers)
            if (p.id == id && p.touch == touch && !p.ended) return p;
        Pointer& p = pointers.emplace_back();
        p.id = id;
        p.touch = touch;
        p.position = p.previous = position;
        return p;
    }

    float dragThreshold() const {
        return dragThresholdAt720 * std::max(1.0f, static_cast<float>(world.screen.height) / referenceScreenHeight);
    }

    void updateHover(Pointer& p, Entity* hit, const PointerEvent& ev) {
        chain.clear();
        for (Entity* e = hit; e; e = e->parent()) {
            chain.emplace_back(e);
            if (isRootCanvas(*e)) break;
        }
        for (const Ref<Entity>& old : p.hovered)
            if (old && !holds(chain, old)) send(old.get(), pointerExit, ev, false);
        for (size_t i = chain.size(); i-- > 0;)
            if (!holds(p.hovered, chain[i])) send(chain[i].get(), pointerEnter, ev, true);
        std::swap(p.hovered, chain);
    }

    void process(Pointer& p, bool down, bool up, bool cancel) {
        Entity* hit = hitAt(p.position);
        UiDropdown* open = openDropdown();
        ListGeometry g;
        int row = -1;
        if (open) {
            g = listGeometry(*open);
            row = rowAt(g, p.position);
            if (row >= 0) hit = nullptr;
        }
        p.over = hit || open;
        if (!p.touch) hoveredRow = row;

        PointerEvent ev;
        ev.pointerId = p.id;
        ev.touch = p.touch;
        ev.position = p.position;
        ev.delta = p.position - p.previous;
        ev.pressPosition = p.pressed ? p.pressPosition : p.position;
        ev.hit = hit;

        // A touch is over something only while the finger is down.
        updateHover(p, (!p.touch || down || p.pressed) ? hit : nullptr, ev);
        if (down)
            press(p, hit, open, g, row, ev);
        else if (p.pressed)
            move(p, ev);
        if (up || cancel) release(p, hit, g, row, ev, cancel);
        if (p.touch && (up || cancel)) {
            updateHover(p, nullptr, ev);
            p.ended = true;
        }
        p.previous = p.position;
    }

    void press(Pointer& p, Entity* hit, UiDropdown* open, const ListGeometry& g, int row, PointerEvent& ev) {
        p.pressed = true;
        p.pressPosition = ev.pressPosition = p.position;
        p.dragging = false;
        p.eligibleForClick = true;
        p.onList = false;
        p.listRow = -1;
        if (open) {
            if (row >= 0) {
                p.onList = true;
                p.listRow = row;
                return;
            }
            // A press beside the open list only closes it, like a tap on a phone's dimmed background.
            if (!g.box.contains(p.position)) {
                ui.setExpandedDropdown(nullptr);
                p.onList = true;
                return;
            }
        }
        if (UiInputField* f = focused.get(); f && !(hit && isSelfOrAncestor(f->entity(), hit))) ui.focus(nullptr);
        Entity* downTarget = handlerFor(hit, pointerDown);
        p.clickTarget = handlerFor(hit, pointerClick);
        p.pressTarget = downTarget ? downTarget : p.clickTarget.get();
        p.dragTarget = handlerFor(hit, pointerDrag);
        send(downTarget, pointerDown, ev, true);
    }

    void move(Pointer& p, PointerEvent& ev) {
        if (p.onList || p.position == p.previous) return;
        if (!p.dragging) {
            Vec2 travelled = p.position - p.pressPosition;
            if (travelled.length() < dragThreshold()) return;
            p.dragging = true;
            // Dragging a parent (a window, a list) takes the press away from the control it began on.
            Entity* pressed = p.pressTarget.get();
            if (p.dragTarget && p.dragTarget.get() != pressed) {
                send(pressed, pointerUp, ev, false);
                p.pressTarget.reset();
                p.eligibleForClick = false;
            }
            ev.delta = travelled;
        }
        send(p.dragTarget.get(), pointerDrag, ev, true);
    }

    void release(Pointer& p, Entity* hit, const ListGeometry& g, int row, const PointerEvent& ev, bool cancel) {
        if (!p.pressed) return;
        p.pressed = false;
        if (p.onList) {
            UiDropdown* open = openDropdown();
            if (!cancel && open && g.valid && p.listRow >= 0 && row == p.listRow) {
                ui.setExpandedDropdown(nullptr);
                open->setValue(row);
            }
            p.onList = false;
            p.listRow = -1;
            return;
        }
        send(p.pressTarget.get(), pointerUp, ev, false);
        if (!cancel && p.eligibleForClick && p.clickTarget) {
            Entity* now = handlerFor(hit, pointerClick);
            if (now && now == p.clickTarget.get()) send(now, pointerClick, ev, true);
        }
        p.pressTarget.reset();
        p.clickTarget.reset();
        p.dragTarget.reset();
        p.dragging = false;
    }

    void processPointers() {
        InputState& input = world.input;
        std::erase_if(pointers, [](const Pointer& p) { return p.ended; });

        if (!mouseSeen && (input.mousePosition != Vec2{} || input.mouseHeld[mouseLeft] || input.mouseDown[mouseLeft]))
            mouseSeen = true;
        if (mouseSeen) {
            Pointer& m = pointerFor(mousePointerId, false, input.mousePosition);
            m.position = input.mousePosition;
            bool down = input.mouseDown[mouseLeft];
            bool up = input.mouseUp[mouseLeft];
            // A release the window never reported (focus lost mid-press) ends the press without a click.
            bool lost = m.pressed && !down && !up && !input.mouseHeld[mouseLeft];
            process(m, down, up, lost);
        }

        for (Pointer& p : pointers)
            if (p.touch) p.over = false;
        seenFingers.clear();
        for (size_t i = 0; i < input.touches.size(); ++i) {
            const Touch t = input.touches[i];
            Pointer& p = pointerFor(t.fingerId, true, t.position);
            p.position = t.position;
            seenFingers.push_back(t.fingerId);
            process(p, t.phase == TouchPhase::Began, t.phase == TouchPhase::Ended, t.phase == TouchPhase::Canceled);
        }
        // A finger that vanished from the snapshot without ending (input taken by an overlay) is cancelled.
        for (Pointer& p : pointers) {
            if (!p.touch || p.ended || std::find(seenFingers.begin(), seenFingers.end(), p.id) != seenFingers.end())
                continue;
            PointerEvent ev;
            ev.pointerId = p.id;
            ev.touch = true;
            ev.position = ev.pressPosition = p.position;
            release(p, nullptr, {}, -1, ev, true);
            updateHover(p, nullptr, ev);
            p.ended = true;
            p.over = false;
        }
    }

    bool overInterface() const {
        bool anyTouch = !world.input.touches.empty();
        for (const Pointer& p : pointers)
            if (p.touch == anyTouch && p.over) return true;
        return false;
    }

    void applyTyping() {
        UiInputField* f = focused.get();
        if (!f) return;
        if (!f->isInteractable()) {
            ui.focus(nullptr);
            return;
        }
        InputState& input = world.input;
        if (!input.typedText.empty()) f->type(input.typedText);
        if (input.getKeyDown(Key::Backspace)) f->deleteLastCharacter();
        if (input.getKeyDown(Key::Return) || input.getKeyDown(Key::Escape)) ui.focus(nullptr);
    }

    // ---- Draw list --------------------------------------------------------------------------------------

    static UiDrawItem makeItem(const Node& n, UiDrawKind kind, const ScreenRect& rect, Color color) {
        UiDrawItem it;
        it.kind = kind;
        it.layer = n.layer;
        it.rect = rect;
        it.color = color;
        it.clipped = n.clipped;
        it.clip = n.visualClip;
        it.source = n.entity;
        return it;
    }

    size_t addItem(const Node& n, UiDrawKind kind, const ScreenRect& rect, Color color) {
        list.items.push_back(makeItem(n, kind, rect, color));
        return list.items.size() - 1;
    }

    // Stores a text with the list; the items point at it once the list is complete.
    StringFix keep(std::string_view text) {
        StringFix f{0, false, list.strings.size(), text.size()};
        list.strings.append(text);
        return f;
    }
    void attach(size_t item, StringFix where, bool texture) {
        where.item = item;
        where.texture = texture;
        fixes.push_back(where);
    }

    static void setTextLook(UiDrawItem& it, float fontSize, UiTextAlign alignment, bool bold, bool wrap) {
        it.fontSize = fontSize;
        it.alignment = alignment;
        it.bold = bold;
        it.wrap = wrap;
    }

    size_t addText(const Node& n, const ScreenRect& rect, Color color, std::string_view text, float fontSize,
                   UiTextAlign alignment) {
        size_t item = addItem(n, UiDrawKind::text, rect, color);
        setTextLook(list.items[item], fontSize, alignment, false, false);
        attach(item, keep(text), false);
        return item;
    }

    // Pushes an image or a text, under it the four shifted copies of the entity's outline when it has one.
    // `string` is the text or the texture name (`hasString` false for neither).
    void pushGraphic(const Node& n, const UiDrawItem& graphic, bool hasString, StringFix string, float graphicAlpha) {
        bool texture = graphic.kind == UiDrawKind::rect;
        if (const UiOutline* o = n.parts.outline) {
            Color c = o->effectColor;
            if (o->useGraphicAlpha) c.a *= graphicAlpha;
            c.a *= n.alpha;
            Vec2 d{o->effectDistance.x * std::fabs(n.visualFrame.scale.x),
                   o->effectDistance.y * std::fabs(n.visualFrame.scale.y)};
            const Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
            for (const Vec2& off : offsets) {
                if (c.a <= 0) break;
                UiDrawItem copy = graphic;
                copy.rect.x += off.x;
                copy.rect.y += off.y;
                copy.color = c;
                list.items.push_back(copy);
                if (hasString) attach(list.items.size() - 1, string, texture);
            }
        }
        list.items.push_back(graphic);
        if (hasString) attach(list.items.size() - 1, string, texture);
    }

    void computeTints() {
        for (Node& n : nodes) n.tint = Color::white();
        for (size_t i = 0; i < nodes.size(); ++i) {
            UiSelectable* s = nodes[i].parts.selectable;
            if (!s || nodes[i].parts.slider) continue;  // a slider tints its own handle
            Entity* target = s->tintTarget();
            if (target == nodes[i].entity) {
                nodes[i].tint = s->tint();
                continue;
            }
            for (Node& other : nodes)
                if (other.entity == target) other.tint = s->tint();
        }
    }

    static ScreenRect fitAspect(ScreenRect r, float aspect, Vec2 pivot) {
        if (aspect <= 0 || r.width <= 0 || r.height <= 0) return r;
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        }
        return r;
    }

    void emitImage(const Node& n) {
        const UiImage& img = *n.parts.image;
        Color c = fade(multiply(img.color, n.tint), n.alpha);
        ScreenRect r = n.visualRect;
        Vec2 uvMin{0, 0}, uvMax{1, 1};
        if (img.preserveAspect && !img.sprite.empty())
            if (const Image* tex = TextureLibrary::instance().get(img.sprite); tex && !tex->empty())
                r = fitAspect(r, static_cast<float>(tex->width) / static_cast<float>(tex->height),
                              n.parts.rect ? n.parts.rect->pivot : Vec2{0.5f, 0.5f});
        float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
        float radial = 1;
        switch (img.fillMethod) {
            case UiFillMethod::none:
                break;
            case UiFillMethod::horizontal:
                if (img.fillOrigin == 1) {
                    r.x += r.width * (1 - amount);
                    uvMin.x = 1 - amount;
                } else {
                    uvMax.x = amount;
                }
                r.width *= amount;
                break;
            case UiFillMethod::vertical:
                if (img.fillOrigin == 1) {
                    r.y += r.height * (1 - amount);
                    uvMin.y = 1 - amount;
                } else {
                    uvMax.y = amount;
                }
                r.height *= amount;
                break;
            case UiFillMethod::radial:
                radial = amount;
                break;
        }
        if (img.fillMethod != UiFillMethod::none && amount <= 0) return;
        UiDrawItem it = makeItem(n, UiDrawKind::rect, r, c);
        it.uvMin = uvMin;
        it.uvMax = uvMax;
        it.radialFill = radial;
        it.radialOrigin = static_cast<UiRadialOrigin>(std::clamp(img.fillOrigin, 0, 3));
        it.radialClockwise = img.fillClockwise;
        bool textured = !img.sprite.empty();
        pushGraphic(n, it, textured, textured ? keep(img.sprite) : StringFix{}, img.color.a);
    }

    void emitText(const Node& n) {
        const UiText& t = *n.parts.text;
        if (t.text.empty()) return;
        // One graphic per control is tinted: the image when there is one.
        Color c = fade(n.parts.image ? t.color : multiply(t.color, n.tint), n.alpha);
        float px = static_cast<float>(t.fontSize) * std::fabs(n.visualFrame.scale.y);
        UiDrawItem it = makeItem(n, UiDrawKind::text, n.visualRect, c);
        setTextLook(it, px, t.alignment, t.bold, t.wrap);
        pushGraphic(n, it, true, keep(t.text), t.color.a);
    }

    void emitSlider(const Node& n) {
        const UiSlider& s = *n.parts.slider;
        const ScreenRect r = n.visualRect;
        float v = s.normalizedValue();
        size_t back = addItem(n, UiDrawKind::rect, r, fade(s.backgroundColor, n.alpha));
        if (!s.backgroundSprite.empty()) attach(back, keep(s.backgroundSprite), true);

        bool horizontal =
            s.direction == UiSliderDirection::leftToRight || s.direction == UiSliderDirection::rightToLeft;
        ScreenRect fill = r;
        Vec2 tip;  // where the value lies on the track
        switch (s.direction) {
            case UiSliderDirection::leftToRight:
                fill.width = r.width * v;
                tip = {fill.xMax(), r.center().y};
                break;
            case UiSliderDirection::rightToLeft:
                fill.width = r.width * v;
                fill.x = r.xMax() - fill.width;
                tip = {fill.x, r.center().y};
                break;
            case UiSliderDirection::bottomToTop:
                fill.height = r.height * v;
                tip = {r.center().x, fill.yMax()};
                break;
            case UiSliderDirection::topToBottom:
                fill.height = r.height * v;
                fill.y = r.yMax() - fill.height;
                tip = {r.center().x, fill.y};
                break;
        }
        if (v > 0) {
            size_t item = addItem(n, UiDrawKind::rect, fill, fade(s.fillColor, n.alpha));
            if (!s.fillSprite.empty()) attach(item, keep(s.fillSprite), true);
        }
        if (!s.showHandle) return;
        float side = horizontal ? r.height : r.width;
        ScreenRect handle{tip.x - side * 0.5f, tip.y - side * 0.5f, side, side};
        size_t item = addItem(n, UiDrawKind::rect, handle, fade(multiply(s.handleColor, s.tint()), n.alpha));
        if (!s.handleSprite.empty()) attach(item, keep(s.handleSprite), true);
    }

    void emitField(const Node& n) {
        const UiInputField& f = *n.parts.field;
        const ScreenRect r = n.visualRect;
        float sx = std::fabs(n.visualFrame.scale.x);
        float px = static_cast<float>(f.fontSize) * std::fabs(n.visualFrame.scale.y);
        float pad = fieldPadding * sx;
        ScreenRect inner{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
        bool placeholder = f.text.empty();
        std::string_view shown = placeholder ? std::string_view(f.placeholder) : std::string_view(f.text);
        float width = shown.empty() ? 0 : ui.textWidth(shown, px, false);
        // A text longer than the box shows its end, where the caret is.
        bool overflow = !placeholder && width > inner.width;
        ScreenRect clip = n.clipped ? n.visualClip.intersect(r) : r;
        if (!shown.empty()) {
            size_t item = addText(n, inner, fade(placeholder ? f.placeholderColor : f.textColor, n.alpha), shown, px,
                                  overflow ? UiTextAlign::middleRight : UiTextAlign::middleLeft);
            list.items[item].clipped = true;
            list.items[item].clip = clip;
        }
        if (focused.get() != &f) return;
        double sinceFocus = world.time.unscaledTime - focusedAt;
        if (std::fmod(sinceFocus, 2.0 * caretBlinkSeconds) >= caretBlinkSeconds) return;
        float x = placeholder ? inner.x : (overflow ? inner.xMax() : inner.x + width);
        float height = px * 1.2f;
        ScreenRect caret{x, r.center().y - height * 0.5f, std::max(1.0f, caretWidth * sx), height};
        size_t item = addItem(n, UiDrawKind::rect, caret, fade(f.textColor, n.alpha));
        list.items[item].clipped = true;
        list.items[item].clip = clip;
    }

    void emitCaption(const Node& n) {
        const UiDropdown& d = *n.parts.dropdown;
        const ScreenRect r = n.visualRect;
        float sx = std::fabs(n.visualFrame.scale.x);
        float px = static_cast<float>(d.fontSize) * std::fabs(n.visualFrame.scale.y);
        Color c = fade(d.textColor, n.alpha);
        ScreenRect clip = n.clipped ? n.visualClip.intersect(r) : r;
        if (!d.chosenText().empty()) {
            ScreenRect caption{r.x + captionPadding * sx, r.y,
                               std::max(0.0f, r.width - (captionPadding + arrowWidth) * sx), r.height};
            size_t item = addText(n, caption, c, d.chosenText(), px, UiTextAlign::middleLeft);
            list.items[item].clipped = true;
            list.items[item].clip = clip;
        }
        ScreenRect arrow{r.xMax() - arrowWidth * sx, r.y, arrowWidth * sx, r.height};
        addText(n, arrow, c, arrowGlyph, px * arrowEm, UiTextAlign::middleCenter);
    }

    void emitOpenList() {
        UiDropdown* d = openDropdown();
        if (!d) return;
        ListGeometry g = listGeometry(*d);
        if (!g.valid) return;
        Node overlay;
        overlay.entity = &d->entity();
        overlay.layer = static_cast<uint16_t>(list.layers.size());
        UiDrawLayer layer;
        layer.sortOrder = UiDrawList::overlaySortOrder;
        list.layers.push_back(layer);
        addItem(overlay, UiDrawKind::rect, g.list, d->listColor);
        float px = static_cast<float>(d->fontSize) * g.unitScale;
        float pad = captionPadding * g.unitScale;
        for (int i = 0; i < g.rows; ++i) {
            ScreenRect row{g.list.x, g.list.yMax() - g.rowHeight * static_cast<float>(i + 1), g.list.width,
                           g.rowHeight};
            if (i == d->value)
                addItem(overlay, UiDrawKind::rect, row, d->itemHighlightColor);
            else if (i == hoveredRow)
                addItem(overlay, UiDrawKind::rect, row, fade(d->itemHighlightColor, hoveredRowAlpha));
            const std::string& option = d->options[static_cast<size_t>(i)];
            if (option.empty()) continue;
            ScreenRect textRect{row.x + pad, row.y, std::max(0.0f, row.width - 2 * pad), row.height};
            addText(overlay, textRect, d->textColor, option, px, UiTextAlign::middleLeft);
        }
    }

    void buildDrawList() {
        layout();
        computeTints();
        list.layers = layers;
        list.items.clear();
        list.strings.clear();
        fixes.clear();
        for (const Node& n : nodes) {
            if (n.parts.image) emitImage(n);
            if (n.parts.slider) emitSlider(n);
            if (n.parts.field) emitField(n);
            if (n.parts.dropdown && !n.parts.dropdown->captionText) emitCaption(n);
            if (n.parts.text) emitText(n);
        }
        emitOpenList();
        // The strings are complete now, so the views into them stay put.
        for (const StringFix& f : fixes) {
            std::string_view view(list.strings.data() + f.offset, f.length);
            (f.texture ? list.items[f.item].texture : list.items[f.item].text) = view;
        }
        list.frame = world.time.frameCount;
        listBuilt = true;
    }
};

UiSystem::UiSystem(World& world) : world(world), state(std::make_unique<State>(*this, world)) {}

UiSystem::~UiSystem() = default;

void UiSystem::update() {
    State& s = *state;
    s.layout();
    s.processPointers();
    s.applyTyping();
    // The advert overlay may have raised the flag this frame; only what this system raised is lowered.
    InputState& input = world.input;
    bool over = s.overInterface();
    bool raisedElsewhere = input.pointerOverInterface && !s.raisedPointerFlag;
    input.pointerOverInterface = over || raisedElsewhere;
    s.raisedPointerFlag = over && !raisedElsewhere;
}

const UiDrawList& UiSystem::drawList() {
    State& s = *state;
    if (!s.listBuilt || s.list.frame != world.time.frameCount) s.buildDrawList();
    return s.list;
}

Entity* UiSystem::hitTest(Vec2 screenPoint) {
    state->layout();
    return state->hitAt(screenPoint);
}

bool UiSystem::isOverInterface(Vec2 screenPoint) {
    return hitTest(screenPoint) || state->openDropdown();
}

bool UiSystem::isPointerOverInterface(int pointerId) const {
    for (const State::Pointer& p : state->pointers)
        if (p.id == pointerId && p.touch == (pointerId != mousePointerId)) return p.over;
    return false;
}

ScreenRect UiSystem::screenRectOf(const Entity& entity) {
    UiFrame frame;
    ScreenRect local;
    if (!state->resolve(entity, false, frame, local)) return {};
    return frame.toScreen(local);
}

bool UiSystem::parentPlacementOf(const Entity& entity, UiFrame& frame, ScreenRect& parentRect) {
    return state->resolve(entity, true, frame, parentRect);
}

UiInputField* UiSystem::focusedField() const {
    return state->focused.get();
}

void UiSystem::focus(UiInputField* field) {
    State& s = *state;
    UiInputField* old = s.focused.get();
    if (old == field) return;
    s.focused = field;
    s.focusedAt = world.time.unscaledTime;
    if (old) old->reportEndEdit();
}

UiDropdown* UiSystem::expandedDropdown() const {
    return state->expanded.get();
}

void UiSystem::setExpandedDropdown(UiDropdown* dropdown) {
    state->expanded = dropdown;
    state->hoveredRow = -1;
}

void UiSystem::setTextMeasure(TextMeasure measure) {
    state->measure = std::move(measure);
}

float UiSystem::textWidth(std::string_view text, float pixelSize, bool bold) const {
    if (state->measure) return state->measure(text, pixelSize, bold);
    size_t longest = 0;
    while (true) {
        size_t end = text.find('\n');
        longest = std::max(longest, characterCount(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return static_cast<float>(longest) * pixelSize * averageGlyphEm;
}

void UiSystem::addCanvas(Canvas* canvas) {
    if (std::find(state->canvases.begin(), state->canvases.end(), canvas) == state->canvases.end())
        state->canvases.push_back(canvas);
}

void UiSystem::removeCanvas(Canvas* canvas) {
    std::erase(state->canvases, canvas);
}

void UiSystem::forget(const UiInputField* field) {
    if (state->focused.get() == field) state->focused.reset();
}

}  // namespace crown
