/*
 * Forwards calls from the engine and the widgets to the parts held in State, and itself keeps the
 * order of a frame, the typing and the change of focus. update() lays out first because the router
 * lays nothing out itself, then routes the pointers, applies the keys and settles the shared
 * pointerOverInterface flag. The router and the drawing work on the same layout and focus state by
 * reference.
 */
#include "platform/ui/uiSystem.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiDrawListBuilder.h"
#include "platform/ui/uiFocusState.h"
#include "platform/ui/uiLayout.h"
#include "platform/ui/uiPointerRouter.h"

namespace crown {
namespace {

// Without the window's font: a typical glyph of a proportional sans face is a little over half an em wide.
constexpr float averageGlyphEm = 0.55f;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
size_t characterCount(std::string_view text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// The parts of the interface system: where the widgets are, the pointers, which field and list have focus, and
// the draw list.
struct UiSystem::State {
    // Members are built in declaration order, so layout and focus must stay declared ahead of
    // router and drawing, which take references to them.
    State(UiSystem& ui, World& world)
        : layout(world), router(ui, world, layout, focus), drawing(ui, world, layout, focus) {}

    UiLayout layout;
    UiFocusState focus;
    UiPointerRouter router;
    UiDrawListBuilder drawing;
    TextMeasure measure;
    bool raisedPointerFlag = false;
};

UiSystem::UiSystem(World& world) : world(world), state(std::make_unique<State>(*this, world)) {}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
UiSystem::~UiSystem() = default;

void UiSystem::update() {
    State& s = *state;
    s.layout.layout();
    s.router.processPointers();
    applyTyping();
    // The advert overlay may have raised the flag this frame; only what this system raised is lowered.
    InputState& input = world.input;
    // When this system raised the flag last frame, raisedElsewhere is false and the flag follows
    // over alone, so it drops as the pointer leaves. A flag found raised while raisedPointerFlag
    // is false belongs to someone else and is kept.
    bool over = s.router.overInterface();
    bool raisedElsewhere = input.pointerOverInterface && !s.raisedPointerFlag;
    input.pointerOverInterface = over || raisedElsewhere;
    s.raisedPointerFlag = over && !raisedElsewhere;
}

// Keys go to the focused field; Return or Escape ends the edit.
void UiSystem::applyTyping() {
    UiInputField* f = state->focus.focused.get();
    if (!f) return;
    if (!f->isInteractable()) {
        focus(nullptr);
        return;
    }
    InputState& input = world.input;
    // Text goes in before Return or Escape is looked at, so characters typed in the same frame are
    // in the field when its edit ends.
    if (!input.typedText.empty()) f->type(input.typedText);
    if (input.getKeyDown(Key::Backspace)) f->deleteLastCharacter();
    if (input.getKeyDown(Key::Return) || input.getKeyDown(Key::Escape)) focus(nullptr);
}

const UiDrawList& UiSystem::drawList() {
    return state->drawing.drawList();
}

Entity* UiSystem::hitTest(Vec2 screenPoint) {
    state->layout.layout();
    return state->layout.hitAt(screenPoint);
}

bool UiSystem::isOverInterface(Vec2 screenPoint) {
    return hitTest(screenPoint) || state->focus.openDropdown();
}

bool UiSystem::isPointerOverInterface(int pointerId) const {
    return state->router.isPointerOverInterface(pointerId);
}

ScreenRect UiSystem::screenRectOf(const Entity& entity) {
    UiFrame frame;
    ScreenRect local;
    // False asks for the entity's own rectangle, true (as in parentPlacementOf) for its parent's.
    if (!state->layout.resolve(entity, false, frame, local)) return {};
    return frame.toScreen(local);
}

bool UiSystem::parentPlacementOf(const Entity& entity, UiFrame& frame, ScreenRect& parentRect) {
    return state->layout.resolve(entity, true, frame, parentRect);
}

UiInputField* UiSystem::focusedField() const {
    return state->focus.focused.get();
}

void UiSystem::focus(UiInputField* field) {
    UiFocusState& s = state->focus;
    UiInputField* old = s.focused.get();
    // Focusing the same field again neither ends its edit nor restarts focusedAt.
    if (old == field) return;
    s.focused = field;
    s.focusedAt = world.time.unscaledTime;
    // Reported after the new focus is stored, so code run by it already sees the new field through
    // focusedField().
    if (old) old->reportEndEdit();
}

UiDropdown* UiSystem::expandedDropdown() const {
    return state->focus.expanded.get();
}

void UiSystem::setExpandedDropdown(UiDropdown* dropdown) {
    state->focus.expanded = dropdown;
    // The row index belonged to the previous list; -1 means none.
    state->focus.hoveredRow = -1;
}

void UiSystem::setTextMeasure(TextMeasure measure) {
    state->measure = std::move(measure);
}

// Without a measure the widest line decides and bold is ignored: "ab\nabcd" at 20 pixels gives 4 *
// 20 * 0.55 = 44.
float UiSystem::textWidth(std::string_view text, float pixelSize, bool bold) const {
    if (state->measure) return state->measure(text, pixelSize, bold);
    size_t longest = 0;
    while (true) {
        size_t end = text.find('\n');
        longest = std::max(longest, characterCount(text.substr(0, end)));
        // Must leave before remove_prefix: npos + 1 wraps to 0, which would remove nothing and
        // loop forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return static_cast<float>(longest) * pixelSize * averageGlyphEm;
}

void UiSystem::addCanvas(Canvas* canvas) {
    state->layout.addCanvas(canvas);
}

void UiSystem::removeCanvas(Canvas* canvas) {
    state->layout.removeCanvas(canvas);
}

// Unlike focus(nullptr), this clears the focus without calling reportEndEdit on the field.
void UiSystem::forget(const UiInputField* field) {
    if (state->focus.focused.get() == field) state->focus.focused.reset();
}

}  // namespace crown
