/*
 * Flattens the laid-out widget tree into one back-to-front list of rects and texts, at most once a
 * frame unless the immediate-mode items change. A build lays out the tree, works out the tint of
 * each node, then walks the nodes in order and lets each widget append its items. Immediate-mode
 * items and an open dropdown's list follow in layers of their own. Strings are gathered in one
 * growing buffer, so items get their text and texture views only at the very end, from recorded
 * offsets.
 */
#include "platform/ui/uiDrawListBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/world.h"
#include "platform/render/textureLibrary.h"
#include "platform/ui/immediateGui.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiFocusState.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

// Insets of the texts drawn by the controls themselves, in canvas units.
constexpr float fieldPadding = 8;
// Also insets the option texts in the open list.
constexpr float captionPadding = 10;
// The strip at a dropdown's right end that holds the arrow; the caption stops where it begins.
constexpr float arrowWidth = 24;
constexpr float caretWidth = 2;
// Half a blink cycle: the caret shows for this long, then hides for as long.
constexpr float caretBlinkSeconds = 0.5f;
constexpr float arrowEm = 0.7f;
constexpr float hoveredRowAlpha = 0.5f;
constexpr const char* arrowGlyph = "\xE2\x96\xBC";  // a small triangle pointing down

// Works on alpha too, so a tint can fade as well as darken; white leaves the colour unchanged.
Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
// Touches alpha alone because the list holds straight colours, not premultiplied ones.
Color fade(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

void setTextLook(UiDrawItem& it, float fontSize, UiTextAlign alignment, bool bold, bool wrap) {
    it.fontSize = fontSize;
    it.alignment = alignment;
    it.bold = bold;
    it.wrap = wrap;
}

// Shrinks one side of the rect to reach the aspect and shares out the freed space by the pivot. A
// 200x100 rect with aspect 1 and pivot x 0.5 becomes 100 wide and moves right by 50; pivot x 0
// would keep it at the left edge. Degenerate sizes come back unchanged, which also keeps the
// divisions below off zero.
ScreenRect fitAspect(ScreenRect r, float aspect, Vec2 pivot) {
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

}  // namespace

// The returned reference is to the list that the next build rewrites. A widget changed after this
// frame's build does not by itself cause another one here. The items' views point into this list's
// own strings, so a copied list would still refer to the original's buffer.
const UiDrawList& UiDrawListBuilder::drawList() {
    // A box drawn by the immediate-mode pass after the list was built this frame is taken in too.
    if (!listBuilt || list.frame != world.time.frameCount ||
        immediateRevision != world.systemState<gui::Frame>().revision)
        build();
    return list;
}

// Layout must run first: the tints are stored by node index, and the layers and clips come from
// it.
void UiDrawListBuilder::build() {
    layout.layout();
    computeTints();
    const std::vector<UiNode>& nodes = layout.nodes();
    // A copy, since the immediate items and the open list append layers of their own.
    list.layers = layout.layers();
    // Items, strings and fixes are reset together: a fix holds an item index and a string offset,
    // both meaningless after either is cleared.
    list.items.clear();
    list.strings.clear();
    fixes.clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const UiNode& n = nodes[i];
        // The order within a node is its drawing order: the image lies under the control's own
        // parts, and a text on the same entity comes over both.
        if (n.parts.image) emitImage(n, tints[i]);
        if (n.parts.rawImage) emitRawImage(n);
        if (n.parts.slider) emitSlider(n);
        if (n.parts.field) emitField(n);
        if (n.parts.dropdown && !n.parts.dropdown->captionText) emitCaption(n);
        if (n.parts.text) emitText(n, tints[i]);
    }
    emitImmediate();
    emitOpenList();
    // The strings are complete now, so the views into them stay put.
    for (const StringFix& f : fixes) {
        std::string_view view(list.strings.data() + f.offset, f.length);
        (f.texture ? list.items[f.item].texture : list.items[f.item].text) = view;
    }
    list.frame = world.time.frameCount;
    listBuilt = true;
}

// Fills one tint per node, white where no control tints it. When two controls share a target, the
// later one in node order wins; a target that is not among the nodes is simply not tinted.
void UiDrawListBuilder::computeTints() {
    const std::vector<UiNode>& nodes = layout.nodes();
    tints.assign(nodes.size(), Color::white());
    for (size_t i = 0; i < nodes.size(); ++i) {
        UiSelectable* s = nodes[i].parts.selectable;
        if (!s || nodes[i].parts.slider) continue;  // a slider tints its own handle
        Entity* target = s->tintTarget();
        if (target == nodes[i].entity) {
            tints[i] = s->tint();
            continue;
        }
        for (size_t j = 0; j < nodes.size(); ++j)
            if (nodes[j].entity == target) tints[j] = s->tint();
    }
}

UiDrawItem UiDrawListBuilder::makeItem(const UiNode& n, UiDrawKind kind, const ScreenRect& rect, Color color) {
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

// Returns an index rather than a reference, because a later push may move the items.
size_t UiDrawListBuilder::addItem(const UiNode& n, UiDrawKind kind, const ScreenRect& rect, Color color) {
    list.items.push_back(makeItem(n, kind, rect, color));
    return list.items.size() - 1;
}

// Stores a text with the list; the items point at it once the list is complete.
UiDrawListBuilder::StringFix UiDrawListBuilder::keep(std::string_view text) {
    // The item index and the texture flag are placeholders until attach() sets them.
    StringFix f{0, false, list.strings.size(), text.size()};
    list.strings.append(text);
    return f;
}
// Takes the fix by value, so one stored string can serve several items, such as a graphic and its
// outline copies.
void UiDrawListBuilder::attach(size_t item, StringFix where, bool texture) {
    where.item = item;
    where.texture = texture;
    fixes.push_back(where);
}

// For texts the controls draw themselves: never bold or wrapped, and without the entity's outline.
size_t UiDrawListBuilder::addText(const UiNode& n, const ScreenRect& rect, Color color, std::string_view text,
                                  float fontSize, UiTextAlign alignment) {
    size_t item = addItem(n, UiDrawKind::text, rect, color);
    setTextLook(list.items[item], fontSize, alignment, false, false);
    attach(item, keep(text), false);
    return item;
}

// Pushes an image or a text, under it the four shifted copies of the entity's outline when it has one.
// `string` is the text or the texture name (`hasString` false for neither).
void UiDrawListBuilder::pushGraphic(const UiNode& n, const UiDrawItem& graphic, bool hasString, StringFix string,
                                    float graphicAlpha) {
    bool texture = graphic.kind == UiDrawKind::rect;
    if (const UiOutline* o = n.parts.outline) {
        Color c = o->effectColor;
        // The three alphas multiply: an effect at 0.5 on a graphic at 0.8 in a group at 0.5 gives
        // 0.2. The callers pass the graphic's own alpha, without the control's tint.
        if (o->useGraphicAlpha) c.a *= graphicAlpha;
        c.a *= n.alpha;
        // Canvas units become layer units here. All four sign combinations are drawn, so the sign
        // of the distance makes no difference.
        Vec2 d{o->effectDistance.x * std::fabs(n.visualFrame.scale.x),
               o->effectDistance.y * std::fabs(n.visualFrame.scale.y)};
        const Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
        for (const Vec2& off : offsets) {
            if (c.a <= 0) break;
            // Copying the whole item keeps clip, uv and radial fill, so the edge follows a partly
            // filled image.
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

void UiDrawListBuilder::emitImage(const UiNode& n, Color tint) {
    const UiImage& img = *n.parts.image;
    Color c = fade(multiply(img.color, tint), n.alpha);
    ScreenRect r = n.visualRect;
    Vec2 uvMin{0, 0}, uvMax{1, 1};
    // Without a loaded, non-empty image there are no proportions to keep, and the full rect is
    // used.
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
            // A fill from the right moves the left edge before the width is cut below. With width
            // 200 and amount 0.25, x moves by 150, uvMin.x becomes 0.75 and the width 50, so the
            // image is cropped rather than squeezed.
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
    // An empty fill draws nothing, not even its outline. The method is tested too because an
    // unfilled image ignores its fill amount.
    if (img.fillMethod != UiFillMethod::none && amount <= 0) return;
    UiDrawItem it = makeItem(n, UiDrawKind::rect, r, c);
    it.uvMin = uvMin;
    it.uvMax = uvMax;
    it.radialFill = radial;
    // Clamped so that the cast always gives a named edge; an origin of 7 becomes left.
    it.radialOrigin = static_cast<UiRadialOrigin>(std::clamp(img.fillOrigin, 0, 3));
    it.radialClockwise = img.fillClockwise;
    bool textured = !img.sprite.empty();
    pushGraphic(n, it, textured, textured ? keep(img.sprite) : StringFix{}, img.color.a);
}

// Takes no tint: a control that targets this entity does not recolour a raw image.
void UiDrawListBuilder::emitRawImage(const UiNode& n) {
    const UiRawImage& img = *n.parts.rawImage;
    UiDrawItem it = makeItem(n, UiDrawKind::rect, n.visualRect, fade(img.color, n.alpha));
    const bool textured = !img.texture.empty();
    pushGraphic(n, it, textured, textured ? keep(img.texture) : StringFix{}, img.color.a);
}

void UiDrawListBuilder::emitText(const UiNode& n, Color tint) {
    const UiText& t = *n.parts.text;
    if (t.text.empty()) return;
    // One graphic per control is tinted: the image when there is one.
    Color c = fade(n.parts.image ? t.color : multiply(t.color, tint), n.alpha);
    // The em is a height, so only the vertical scale counts: size 14 at scale (2, 1.5) gives 21.
    float px = static_cast<float>(t.fontSize) * std::fabs(n.visualFrame.scale.y);
    UiDrawItem it = makeItem(n, UiDrawKind::text, n.visualRect, c);
    setTextLook(it, px, t.alignment, t.bold, t.wrap);
    pushGraphic(n, it, true, keep(t.text), t.color.a);
}

void UiDrawListBuilder::emitSlider(const UiNode& n) {
    const UiSlider& s = *n.parts.slider;
    const ScreenRect r = n.visualRect;
    float v = s.normalizedValue();
    size_t back = addItem(n, UiDrawKind::rect, r, fade(s.backgroundColor, n.alpha));
    if (!s.backgroundSprite.empty()) attach(back, keep(s.backgroundSprite), true);

    bool horizontal = s.direction == UiSliderDirection::leftToRight || s.direction == UiSliderDirection::rightToLeft;
    // Only the rect is cut to the value; the uv stays whole, so a fill sprite is squeezed into the
    // filled part, unlike a filled image.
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
            // With y up, a fill from the top hangs from yMax, so its height must be set before its
            // y.
            fill.y = r.yMax() - fill.height;
            tip = {r.center().x, fill.y};
            break;
    }
    if (v > 0) {
        size_t item = addItem(n, UiDrawKind::rect, fill, fade(s.fillColor, n.alpha));
        if (!s.fillSprite.empty()) attach(item, keep(s.fillSprite), true);
    }
    if (!s.showHandle) return;
    // The handle is a square as thick as the track. Centred on the tip, it reaches half its side
    // past the track at either end.
    float side = horizontal ? r.height : r.width;
    ScreenRect handle{tip.x - side * 0.5f, tip.y - side * 0.5f, side, side};
    // The handle alone shows the hover, press and disabled tints.
    size_t item = addItem(n, UiDrawKind::rect, handle, fade(multiply(s.handleColor, s.tint()), n.alpha));
    if (!s.handleSprite.empty()) attach(item, keep(s.handleSprite), true);
}

// Draws only the text or placeholder and the caret; a background comes from an image on the same
// entity.
void UiDrawListBuilder::emitField(const UiNode& n) {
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
    // Clips to the whole box, not the padded part, and stays within any clip already in force from
    // above.
    ScreenRect clip = n.clipped ? n.visualClip.intersect(r) : r;
    if (!shown.empty()) {
        // In a 200-wide box at scale 1 the inner width is 184. A 300-wide text is then aligned
        // right, starts 116 before the inner edge and loses its beginning to the clip.
        size_t item = addText(n, inner, fade(placeholder ? f.placeholderColor : f.textColor, n.alpha), shown, px,
                              overflow ? UiTextAlign::middleRight : UiTextAlign::middleLeft);
        list.items[item].clipped = true;
        list.items[item].clip = clip;
    }
    if (focus.focused.get() != &f) return;
    double sinceFocus = world.time.unscaledTime - focus.focusedAt;
    // Counted from the moment of focus, so the caret appears at once: 1.3 seconds in it shows (0.3
    // into the cycle), at 1.7 it is hidden.
    if (std::fmod(sinceFocus, 2.0 * caretBlinkSeconds) >= caretBlinkSeconds) return;
    // With only a placeholder the caret waits where the first character will go; otherwise it
    // follows the text, or sits at the right edge when the text overflows.
    float x = placeholder ? inner.x : (overflow ? inner.xMax() : inner.x + width);
    float height = px * 1.2f;
    // At least 1 wide, so a scaled-down caret does not become too thin to see.
    ScreenRect caret{x, r.center().y - height * 0.5f, std::max(1.0f, caretWidth * sx), height};
    size_t item = addItem(n, UiDrawKind::rect, caret, fade(f.textColor, n.alpha));
    list.items[item].clipped = true;
    list.items[item].clip = clip;
}

void UiDrawListBuilder::emitCaption(const UiNode& n) {
    const UiDropdown& d = *n.parts.dropdown;
    const ScreenRect r = n.visualRect;
    float sx = std::fabs(n.visualFrame.scale.x);
    float px = static_cast<float>(d.fontSize) * std::fabs(n.visualFrame.scale.y);
    Color c = fade(d.textColor, n.alpha);
    ScreenRect clip = n.clipped ? n.visualClip.intersect(r) : r;
    // When the value names no option, only the arrow is drawn.
    if (!d.chosenText().empty()) {
        // At scale 1 a 200-wide box gives a caption from 10 to 176, just where the arrow's 24
        // begin.
        ScreenRect caption{r.x + captionPadding * sx, r.y, std::max(0.0f, r.width - (captionPadding + arrowWidth) * sx),
                           r.height};
        size_t item = addText(n, caption, c, d.chosenText(), px, UiTextAlign::middleLeft);
        list.items[item].clipped = true;
        list.items[item].clip = clip;
    }
    ScreenRect arrow{r.xMax() - arrowWidth * sx, r.y, arrowWidth * sx, r.height};
    addText(n, arrow, c, arrowGlyph, px * arrowEm, UiTextAlign::middleCenter);
}

void UiDrawListBuilder::emitImmediate() {
    const gui::Frame& frame = world.systemState<gui::Frame>();
    // Recorded before the early return: otherwise an empty immediate frame with a new revision
    // would make every drawList() call rebuild.
    immediateRevision = frame.revision;
    if (frame.items.empty()) return;
    // Over every canvas, under an open dropdown list and the engine's own overlay.
    const auto layer = static_cast<uint16_t>(list.layers.size());
    list.layers.push_back(UiDrawLayer{false, Mat4{}, UiDrawList::overlaySortOrder - 1});
    // Each item is copied so its layer can be set without touching the frame. Its views still
    // point at the immediate pass's own text, not into this list's strings.
    for (UiDrawItem item : frame.items) {
        item.layer = layer;
        list.items.push_back(item);
    }
}

void UiDrawListBuilder::emitOpenList() {
    UiDropdown* d = focus.openDropdown();
    if (!d) return;
    UiListGeometry g = layout.listGeometry(*d);
    if (!g.valid) return;
    // A stand-alone node with just an entity and a layer: the dropdown's own clip and group alpha
    // are not carried over, so the list can extend beyond a clipping parent.
    UiNode overlay;
    overlay.entity = &d->entity();
    // Read before the push below, so it is the index of the layer about to be added.
    overlay.layer = static_cast<uint16_t>(list.layers.size());
    UiDrawLayer layer;
    layer.sortOrder = UiDrawList::overlaySortOrder;
    list.layers.push_back(layer);
    addItem(overlay, UiDrawKind::rect, g.list, d->listColor);
    float px = static_cast<float>(d->fontSize) * g.unitScale;
    float pad = captionPadding * g.unitScale;
    for (int i = 0; i < g.rows; ++i) {
        // Rows count down from the top edge: with yMax 300 and a row height of 30, row 0 starts at
        // y 270 and row 1 at 240.
        ScreenRect row{g.list.x, g.list.yMax() - g.rowHeight * static_cast<float>(i + 1), g.list.width, g.rowHeight};
        // The chosen row keeps its full highlight even under the pointer.
        if (i == d->value)
            addItem(overlay, UiDrawKind::rect, row, d->itemHighlightColor);
        else if (i == focus.hoveredRow)
            addItem(overlay, UiDrawKind::rect, row, fade(d->itemHighlightColor, hoveredRowAlpha));
        // Not range-checked, so the geometry's row count must not exceed the number of options.
        const std::string& option = d->options[static_cast<size_t>(i)];
        // An empty option still takes up its row and can be highlighted; it only has no text.
        if (option.empty()) continue;
        ScreenRect textRect{row.x + pad, row.y, std::max(0.0f, row.width - 2 * pad), row.height};
        addText(overlay, textRect, d->textColor, option, px, UiTextAlign::middleLeft);
    }
}

}  // namespace crown
