/*
 * Declares the fields, checks and callable methods of the interface components and gives the
 * controls their behaviour. Placement on screen, the focused field and the open dropdown belong to
 * the world's interface system, which the components ask rather than keeping copies. Controls
 * count the pointers over and on them through their shared base, and their tint follows from those
 * counts and from whether they may be used. A slider or dropdown stores its corrected value first,
 * then runs the bindings declared as fields, then the listeners added in code; the setters without
 * notice skip the last two.
 */
#include "platform/ui/uiComponents.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"
#include "platform/ui/uiEventTrigger.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

const std::vector<std::string> textAlignNames = {"upperLeft",  "upperCenter",  "upperRight",
                                                 "middleLeft", "middleCenter", "middleRight",
                                                 "lowerLeft",  "lowerCenter",  "lowerRight"};

// A value binding written without an argument of its own gets the new value, as a text the bound operation
// parses (a whole number, a number or the text itself).
void invokeWithValue(const MethodBinding& binding, const std::string& valueText) {
    // An argument written into the binding wins over the new value, so one slider can call a
    // method with a fixed argument on each change.
    if (!binding.argument.empty()) {
        binding.invoke();
        return;
    }
    // Works on a copy: an argument stored in the original would count as written, and the next
    // change would send the old value.
    MethodBinding withValue = binding;
    withValue.argument = valueText;
    withValue.invoke();
}

// The size is read on each round, so a listener added during the calls is still called in the same
// round. The arguments are references: if a listener changes the control's value again, the
// listeners after it in this round get the newer one.
template <class Fn, class... Args>
void callEach(const std::vector<Fn>& listeners, const Args&... args) {
    // By index and by copy: a listener may add listeners or drop them all.
    for (size_t i = 0; i < listeners.size(); ++i) {
        Fn fn = listeners[i];
        if (fn) fn(args...);
    }
}

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx.
bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Counts the bytes that start a character, so a letter stored in two bytes counts once. A
// combining accent is a character of its own and adds one.
size_t characterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return !isContinuationByte(static_cast<unsigned char>(c)); }));
}

// Bytes of the UTF-8 sequence that starts with `lead`; 0 for a byte that cannot start one.
size_t sequenceLength(unsigned char lead) {
    // The number of leading one bits tells the length: 0xxxxxxx is one byte, 110xxxxx two,
    // 1110xxxx three and 11110xxx four.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A continuation byte, or 0xF8 and above.
    return 0;
}

}  // namespace

void registerUiComponents() {
    static bool done = false;
    if (done) return;
    // Set before the classes are named, so a call that comes back here while that is under way
    // returns at once.
    done = true;
    classOf<Canvas>();
    classOf<UiRect>();
    classOf<UiText>();
    classOf<UiImage>();
    classOf<UiRawImage>();
    classOf<UiOutline>();
    classOf<UiCanvasGroup>();
    classOf<UiButton>();
    classOf<UiSlider>();
    classOf<UiDropdown>();
    classOf<UiInputField>();
    classOf<UiEventTrigger>();
}

// Walks from the entity itself up to the root. One enabled group that is not interactable is
// enough to block, and a group further down cannot lift it; a disabled group has no say.
bool groupsAllowInteraction(const Entity& entity) {
    for (const Entity* e = &entity; e; e = e->parent())
        if (const UiCanvasGroup* g = e->get<UiCanvasGroup>(); g && g->enabled() && !g->interactable) return false;
    return true;
}

// ---- Canvas ---------------------------------------------------------------------------------------------

void Canvas::declare(ClassBuilder<Canvas>& b) {
    b.field("renderMode", &Canvas::renderMode, {"screenSpace", "worldSpace"})
        .field("sortOrder", &Canvas::sortOrder)
        .field("scaleMode", &Canvas::scaleMode, {"constantPixelSize", "scaleWithScreenSize"})
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleFactor", &Canvas::scaleFactor)
        .check([](Canvas& c, CheckContext& ctx) {
            // screenScale() divides the screen size by these and takes logarithms, so zero or less
            // has no meaning there.
            if (c.referenceResolution.x <= 0 || c.referenceResolution.y <= 0)
                ctx.fail("referenceResolution", "must be positive in both directions");
            if (c.matchWidthOrHeight < 0 || c.matchWidthOrHeight > 1)
                ctx.fail("matchWidthOrHeight", "must lie between 0 and 1");
            if (c.scaleFactor <= 0) ctx.fail("scaleFactor", "must be positive");
        });
}

// Pixels per canvas unit for a canvas on the screen. World-space canvases give 1, and so do
// settings that allow no scale to be worked out, so callers get a usable number even before the
// screen has a size.
float Canvas::screenScale() const {
    if (renderMode == CanvasRenderMode::worldSpace) return 1;
    if (scaleMode == CanvasScaleMode::constantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    const Screen& s = world().screen;
    if (s.width <= 0 || s.height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Blending the ratios in log space keeps a screen twice as wide and half as high at scale 1 at a match of 0.5.
    float widthLog = std::log2(static_cast<float>(s.width) / referenceResolution.x);
    float heightLog = std::log2(static_cast<float>(s.height) / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // On a 1600x600 screen with a reference of 800x600 the logs are 1 and 0: a match of 0 gives 2,
    // a match of 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(widthLog + (heightLog - widthLog) * match);
}

// The interface is handed this pointer here and told to drop it in onDestroy(), so the two calls
// have to stay a pair.
void Canvas::awake() {
    world().ui().addCanvas(this);
}

void Canvas::onDestroy() {
    world().ui().removeCanvas(this);
}

// ---- UiRect ---------------------------------------------------------------------------------------------

void UiRect::declare(ClassBuilder<UiRect>& b) {
    b.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta)
        .field("clipChildren", &UiRect::clipChildren);
}

// The anchors span a part of the parent, `sizeDelta` is added to that span, and the pivot says
// which point of the rect `anchoredPosition` moves. In a parent 800 wide at 0, anchors 0 and 1
// with a size delta of -20 and a pivot of 0.5 give a width of 780 from x = 10.
UiRect::Placement UiRect::placeIn(const ScreenRect& parent) const {
    Vec2 low{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    Vec2 high{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    Vec2 span = high - low;
    Vec2 size = span + sizeDelta;
    Placement p;
    // Where the pivot lies while `anchoredPosition` is zero: its share of the way between the
    // anchors, not of the rect's own size.
    p.anchorReference = {low.x + span.x * pivot.x, low.y + span.y * pivot.y};
    p.pivotPoint = p.anchorReference + anchoredPosition;
    p.rect = {p.pivotPoint.x - size.x * pivot.x, p.pivotPoint.y - size.y * pivot.y, size.x, size.y};
    return p;
}

ScreenRect UiRect::screenRect() const {
    return world().ui().screenRectOf(entity());
}

// Places the pivot, not a corner, at the given point. It undoes placeIn(), where the pivot point
// is the anchor reference plus `anchoredPosition`.
void UiRect::setScreenPosition(Vec2 screenPoint) {
    UiFrame frame;
    ScreenRect parent;
    // Without a parent placement there is no frame to convert into, so the rect stays as it was.
    if (!world().ui().parentPlacementOf(entity(), frame, parent)) return;
    // The anchor reference does not depend on the old position, so reading it from placeIn()
    // before the change is right.
    anchoredPosition = frame.toLocal(screenPoint) - placeIn(parent).anchorReference;
}

void UiRect::moveByScreenPixels(Vec2 delta) {
    UiFrame frame;
    ScreenRect parent;
    if (!world().ui().parentPlacementOf(entity(), frame, parent)) return;
    // Pixels become units of the parent's frame: 30 pixels at a scale of 2 move the rect by 15. An
    // axis scaled to zero cannot be converted and keeps its value.
    if (frame.scale.x != 0) anchoredPosition.x += delta.x / frame.scale.x;
    if (frame.scale.y != 0) anchoredPosition.y += delta.y / frame.scale.y;
}

void UiRect::setScreenSize(Vec2 pixels) {
    UiFrame frame;
    ScreenRect parent;
    if (!world().ui().parentPlacementOf(entity(), frame, parent)) return;
    // The rect's own scale counts for its size, while its position is measured in the parent's
    // frame, which is why the two methods above leave it out.
    Vec3 own = entity().localScale();
    float perUnitX = frame.scale.x * own.x, perUnitY = frame.scale.y * own.y;
    Vec2 span{(anchorMax.x - anchorMin.x) * parent.width, (anchorMax.y - anchorMin.y) * parent.height};
    // The size comes from the span plus `sizeDelta`, so the span is taken off: 300 pixels at a
    // scale of 2 with a span of 100 give 150 - 100 = 50. The absolute value keeps a mirrored rect,
    // with its negative scale, at a positive size.
    if (perUnitX != 0) sizeDelta.x = pixels.x / std::fabs(perUnitX) - span.x;
    if (perUnitY != 0) sizeDelta.y = pixels.y / std::fabs(perUnitY) - span.y;
}

// ---- Graphics -------------------------------------------------------------------------------------------

void UiText::declare(ClassBuilder<UiText>& b) {
    b.field("text", &UiText::text)
        .field("fontSize", &UiText::fontSize)
        .field("color", &UiText::color)
        .field("alignment", &UiText::alignment, textAlignNames)
        .field("bold", &UiText::bold)
        .field("wrap", &UiText::wrap)
        .field("raycastTarget", &UiText::raycastTarget)
        .check([](UiText& t, CheckContext& ctx) {
            if (t.fontSize < 1) ctx.fail("fontSize", "must be at least 1");
        });
}

void UiImage::declare(ClassBuilder<UiImage>& b) {
    b.field("color", &UiImage::color)
        .field("sprite", &UiImage::sprite)
        .field("fillMethod", &UiImage::fillMethod, {"none", "horizontal", "vertical", "radial"})
        .field("fillAmount", &UiImage::fillAmount)
        .field("fillOrigin", &UiImage::fillOrigin)
        .field("fillClockwise", &UiImage::fillClockwise)
        .field("preserveAspect", &UiImage::preserveAspect)
        .field("raycastTarget", &UiImage::raycastTarget)
        .check([](UiImage& i, CheckContext& ctx) {
            if (i.fillAmount < 0 || i.fillAmount > 1) ctx.fail("fillAmount", "must lie between 0 and 1");
            // A radial fill can start from four places and a straight one from two. An image
            // without a fill is held to the two as well, so its `fillOrigin` has to be 0 or 1.
            int origins = i.fillMethod == UiFillMethod::radial ? 4 : 2;
            if (i.fillOrigin < 0 || i.fillOrigin >= origins)
                ctx.fail("fillOrigin", "must be 0 to " + std::to_string(origins - 1) + " for this fill method");
        });
}

void UiRawImage::declare(ClassBuilder<UiRawImage>& b) {
    b.field("color", &UiRawImage::color)
        .field("texture", &UiRawImage::texture)
        .field("raycastTarget", &UiRawImage::raycastTarget);
}

void UiOutline::declare(ClassBuilder<UiOutline>& b) {
    b.field("effectColor", &UiOutline::effectColor)
        .field("effectDistance", &UiOutline::effectDistance)
        .field("useGraphicAlpha", &UiOutline::useGraphicAlpha);
}

void UiCanvasGroup::declare(ClassBuilder<UiCanvasGroup>& b) {
    b.field("alpha", &UiCanvasGroup::alpha)
        .field("interactable", &UiCanvasGroup::interactable)
        .field("blocksRaycasts", &UiCanvasGroup::blocksRaycasts)
        .check([](UiCanvasGroup& g, CheckContext& ctx) {
            if (g.alpha < 0 || g.alpha > 1) ctx.fail("alpha", "must lie between 0 and 1");
        });
}

// ---- Controls -------------------------------------------------------------------------------------------

template <class T>
void UiSelectable::declareSelectable(ClassBuilder<T>& b) {
    // The members belong to the base class; naming the member type lets them convert to members of T.
    b.template field<bool>("interactable", &T::interactable)
        .template field<Color>("normalColor", &T::normalColor)
        .template field<Color>("highlightedColor", &T::highlightedColor)
        .template field<Color>("pressedColor", &T::pressedColor)
        .template field<Color>("disabledColor", &T::disabledColor)
        .template field<Ref<Entity>>("targetGraphic", &T::targetGraphic);
}

// Worked out at each call, so a change to a parent group or to the entity's active state takes
// effect without the control being told.
bool UiSelectable::isInteractable() const {
    return interactable && isActiveAndEnabled() && groupsAllowInteraction(entity());
}

// The order is the priority: a disabled control can still have pointers counted on it, and a
// pressed one is often hovered too.
Color UiSelectable::tint() const {
    if (!isInteractable()) return disabledColor;
    if (isPressed()) return pressedColor;
    if (isHovered()) return highlightedColor;
    return normalColor;
}

// Without a target, or once the referenced entity is gone, the control tints its own entity.
Entity* UiSelectable::tintTarget() const {
    Entity* target = targetGraphic.get();
    return target ? target : &entity();
}

// A count and not a flag, because several touches can be over one control: when one of two fingers
// leaves, the other still keeps it hovered.
void UiSelectable::onPointerEnter(const PointerEvent&) {
    ++hoverCount;
}
void UiSelectable::onPointerExit(const PointerEvent&) {
    // Held at 0 so that an exit without an enter does not swallow the next real one.
    hoverCount = std::max(0, hoverCount - 1);
}
void UiSelectable::onPointerDown(const PointerEvent&) {
    // Counted even while the control is disabled, so that the matching release brings the count
    // back to where it was.
    ++pressCount;
}
void UiSelectable::onPointerUp(const PointerEvent&) {
    pressCount = std::max(0, pressCount - 1);
}

void UiButton::declare(ClassBuilder<UiButton>& b) {
    declareSelectable(b);
    b.field("onClick", &UiButton::onClick)
        .field("pressedScale", &UiButton::pressedScale)
        .method("Click", &UiButton::click);
}

// Pointer clicks and calls of the declared "Click" method both come through here, so a button that
// is not interactable ignores either. Bindings run before code listeners, in the order they are
// listed.
void UiButton::click() {
    if (!isInteractable()) return;
    for (size_t i = 0; i < onClick.size(); ++i) onClick[i].invoke();
    callEach(clickListeners);
}

void UiButton::onPointerClick(const PointerEvent&) {
    click();
}

void UiSlider::declare(ClassBuilder<UiSlider>& b) {
    declareSelectable(b);
    b.field("minValue", &UiSlider::minValue)
        .field("maxValue", &UiSlider::maxValue)
        .field("value", &UiSlider::value)
        .field("wholeNumbers", &UiSlider::wholeNumbers)
        .field("direction", &UiSlider::direction, {"leftToRight", "rightToLeft", "bottomToTop", "topToBottom"})
        .field("onValueChanged", &UiSlider::onValueChanged)
        .field("backgroundColor", &UiSlider::backgroundColor)
        .field("fillColor", &UiSlider::fillColor)
        .field("handleColor", &UiSlider::handleColor)
        .field("showHandle", &UiSlider::showHandle)
        .field("backgroundSprite", &UiSlider::backgroundSprite)
        .field("fillSprite", &UiSlider::fillSprite)
        .field("handleSprite", &UiSlider::handleSprite)
        .method("SetValue", &UiSlider::setValue)
        .check([](UiSlider& s, CheckContext& ctx) {
            // With the limits the wrong way round no value could lie between them, so that mistake
            // is reported alone.
            if (s.maxValue < s.minValue)
                ctx.fail("maxValue", "is below minValue");
            else if (s.value < s.minValue || s.value > s.maxValue)
                ctx.fail("value", "lies outside minValue to maxValue");
        });
}

// Brings a number into the slider's range, and to a whole number if asked. It takes the limits in
// either order, and NaN becomes the lower one, since clamping would let it through.
float UiSlider::conform(float v) const {
    float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    if (std::isnan(v)) v = low;
    if (wholeNumbers) {
        v = std::round(v);
        // The limits move inwards to whole numbers after the rounding: with 0.5 and 3.5 the values
        // allowed are 1 to 3, so 3.5 rounds to 4 and comes back to 3.
        low = std::ceil(low);
        // std::clamp needs a low that is not above the high. Limits of 0.2 and 0.8 hold no whole
        // number and would give 1 and 0; this makes them 1 and 1.
        high = std::max(low, std::floor(high));
    }
    return std::clamp(v, low, high);
}

void UiSlider::setValueWithoutNotify(float v) {
    value = conform(v);
}

void UiSlider::setValue(float v) {
    float next = conform(v);
    // Compared after conforming, so dragging a whole-number slider from 2.1 to 2.3 reports
    // nothing. It also ends the recursion when a listener sets the same value again.
    if (next == value) return;
    value = next;
    // Written once before the bindings run, so they all get the same text even if one of them
    // changes the slider.
    std::string valueText = floatText(value);
    for (size_t i = 0; i < onValueChanged.size(); ++i) invokeWithValue(onValueChanged[i], valueText);
    callEach(valueListeners, value);
}

float UiSlider::normalizedValue() const {
    // Equal limits would divide by zero.
    if (maxValue == minValue) return 0;
    // Conforms again because `value` is a plain field that can be set past the setters. Reversed
    // limits work as well: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
    return std::clamp((conform(value) - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

// Measures how far along the slider the pointer is, from the end where `minValue` lies. Screen y
// runs upwards, so top to bottom is measured down from `yMax()`. A slider without size on that
// axis gives `minValue`.
void UiSlider::setFromPointer(Vec2 p) {
    ScreenRect r = world().ui().screenRectOf(entity());
    float t = 0;
    switch (direction) {
        case UiSliderDirection::leftToRight:
            t = r.width > 0 ? (p.x - r.x) / r.width : 0;
            break;
        case UiSliderDirection::rightToLeft:
            t = r.width > 0 ? (r.xMax() - p.x) / r.width : 0;
            break;
        case UiSliderDirection::bottomToTop:
            t = r.height > 0 ? (p.y - r.y) / r.height : 0;
            break;
        case UiSliderDirection::topToBottom:
            t = r.height > 0 ? (r.yMax() - p.y) / r.height : 0;
            break;
    }
    // On a rect from x = 100, 200 wide, a pointer at 150 gives t = 0.25, so 2.5 in a range of 0 to
    // 10, or 7.5 from right to left. The clamp is needed because a drag goes on after the pointer
    // has left the slider.
    setValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue));
}

void UiSlider::onPointerDown(const PointerEvent& e) {
    // Comes first and without a condition, so that the press is counted even on a disabled slider
    // and the release finds its match.
    UiSelectable::onPointerDown(e);
    if (isInteractable()) setFromPointer(e.position);
}

void UiSlider::onPointerDrag(const PointerEvent& e) {
    // Uses the position and not the movement, so the value stays under the pointer and nothing is
    // lost to the drag threshold.
    if (isInteractable()) setFromPointer(e.position);
}

void UiDropdown::declare(ClassBuilder<UiDropdown>& b) {
    declareSelectable(b);
    b.field("options", &UiDropdown::options)
        .field("value", &UiDropdown::value)
        .field("onValueChanged", &UiDropdown::onValueChanged)
        .field("captionText", &UiDropdown::captionText)
        .field("fontSize", &UiDropdown::fontSize)
        .field("textColor", &UiDropdown::textColor)
        .field("listColor", &UiDropdown::listColor)
        .field("itemHighlightColor", &UiDropdown::itemHighlightColor)
        .method("SetValue", &UiDropdown::setValue)
        .check([](UiDropdown& d, CheckContext& ctx) {
            // A dropdown without options passes with any value, so the options can be filled in
            // later.
            if (!d.options.empty() && (d.value < 0 || d.value >= static_cast<int32_t>(d.options.size())))
                ctx.fail("value", "names no option (there are " + std::to_string(d.options.size()) + ")");
            if (d.fontSize < 1) ctx.fail("fontSize", "must be at least 1");
        });
}

// Clamps to the options there are: with three of them an index of 7 becomes 2 and -1 becomes 0.
// With none the value is 0, which chosenText() answers with an empty text.
void UiDropdown::setValueWithoutNotify(int32_t index) {
    int32_t last = std::max<int32_t>(0, static_cast<int32_t>(options.size()) - 1);
    value = std::clamp(index, 0, last);
    update();
}

void UiDropdown::setValue(int32_t index) {
    int32_t before = value;
    setValueWithoutNotify(index);
    // Compared after clamping, so asking for 7 while the last of three options is chosen reports
    // nothing. The caption has been refreshed by then either way.
    if (value == before) return;
    std::string valueText = std::to_string(value);
    for (size_t i = 0; i < onValueChanged.size(); ++i) invokeWithValue(onValueChanged[i], valueText);
    callEach(valueListeners, value);
}

// The index is tested here because `value` and `options` are plain fields and can change apart.
// The reference points into `options`, so it does not outlast a change to that list.
const std::string& UiDropdown::chosenText() const {
    static const std::string none;
    if (value < 0 || value >= static_cast<int32_t>(options.size())) return none;
    return options[static_cast<size_t>(value)];
}

// The interface holds one open dropdown for the whole world, so opening a second one takes the
// place of the first.
bool UiDropdown::isExpanded() const {
    return world().ui().expandedDropdown() == this;
}

void UiDropdown::show() {
    if (isInteractable() && !options.empty()) world().ui().setExpandedDropdown(this);
}

void UiDropdown::hide() {
    // Checked first, because clearing without it would close a list that another dropdown has
    // open.
    if (isExpanded()) world().ui().setExpandedDropdown(nullptr);
}

// Copies the chosen option's text into the caption entity. Without a caption, or with one that has
// no UiText, there is nothing to do.
void UiDropdown::update() {
    Entity* target = captionText.get();
    if (!target) return;
    UiText* caption = target->get<UiText>();
    // Compared first so that an unchanged caption costs no copy.
    if (caption && caption->text != chosenText()) caption->text = chosenText();
}

void UiDropdown::onPointerClick(const PointerEvent&) {
    if (!isInteractable()) return;
    if (isExpanded())
        hide();
    else
        show();
}

void UiInputField::declare(ClassBuilder<UiInputField>& b) {
    declareSelectable(b);
    b.field("text", &UiInputField::text)
        .field("placeholder", &UiInputField::placeholder)
        .field("characterLimit", &UiInputField::characterLimit)
        .field("fontSize", &UiInputField::fontSize)
        .field("textColor", &UiInputField::textColor)
        .field("placeholderColor", &UiInputField::placeholderColor)
        .field("onEndEdit", &UiInputField::onEndEdit)
        .check([](UiInputField& f, CheckContext& ctx) {
            // Counts characters as type() does, so a text that passes here is one that could have
            // been typed.
            if (f.characterLimit < 0)
                ctx.fail("characterLimit", "must be 0 (no limit) or more");
            else if (f.characterLimit > 0 && characterCount(f.text) > static_cast<size_t>(f.characterLimit))
                ctx.fail("text", "is longer than characterLimit");
            if (f.fontSize < 1) ctx.fail("fontSize", "must be at least 1");
        });
}

bool UiInputField::isFocused() const {
    return world().ui().focusedField() == this;
}

void UiInputField::focus() {
    // Leaves the focus where it is when this field may not be used.
    if (isInteractable()) world().ui().focus(this);
}

// Appends the typed text one whole character at a time, so neither the limit nor a broken byte
// leaves half a character in the field. With a limit of 4 and "abc" in the field, typing "de" adds
// the "d" and stops.
void UiInputField::type(std::string_view typed) {
    size_t count = characterCount(text);
    for (size_t i = 0; i < typed.size();) {
        auto lead = static_cast<unsigned char>(typed[i]);
        size_t n = sequenceLength(lead);
        // A sequence cut short at the end loses its lead byte here; the bytes after it cannot
        // start a character and are dropped in turn.
        if (n == 0 || i + n > typed.size()) {
            ++i;  // a stray byte is dropped, not stored
            continue;
        }
        // Tabs, line breaks, backspace and delete can arrive as characters; they are skipped and
        // do not count towards the limit.
        bool control = n == 1 && (lead < 0x20 || lead == 0x7F);
        if (!control) {
            if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) return;
            text.append(typed.substr(i, n));
            ++count;
        }
        i += n;
    }
}

// Takes the continuation bytes off first and then the lead byte, so a character of three bytes
// goes in one call. An empty text stays empty.
void UiInputField::deleteLastCharacter() {
    while (!text.empty() && isContinuationByte(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (!text.empty()) text.pop_back();
}

void UiInputField::endEdit() {
    // Gives up the focus if this field has it, so ending one field's edit does not take the focus
    // from another.
    if (isFocused()) world().ui().focus(nullptr);
}

// Bindings get the text first, then the code listeners. The field's own text is read for each
// call, so a binding that changes it changes what the later ones receive.
void UiInputField::reportEndEdit() {
    for (size_t i = 0; i < onEndEdit.size(); ++i) invokeWithValue(onEndEdit[i], text);
    callEach(endEditListeners, text);
}

void UiInputField::onPointerClick(const PointerEvent&) {
    focus();
}

void UiInputField::onDestroy() {
    // The interface refers to the focused field by pointer, so it has to let go of this one before
    // the field is gone.
    world().ui().forget(this);
}

}  // namespace crown
