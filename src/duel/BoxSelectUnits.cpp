/*
 * Draws the selection box during a drag and marks the soldiers inside it. `Initialize` must come
 * first, as it takes the box from the `GameUI` and settles the tag to search for. From then on
 * `update` starts and ends the drag, and on each tick in between it places the box and selects.
 */
#include "duel/BoxSelectUnits.h"

#include <cmath>

#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/MobileMultiplayer.h"
#include "duel/Unit.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"

using crown::Entity;
using crown::Vec2;

void BoxSelectUnits::declare(crown::ClassBuilder<BoxSelectUnits>& b) {
    b.method("ChangeBoxState", &BoxSelectUnits::ChangeBoxState);
}

void BoxSelectUnits::Initialize(GameUI* gameUI, CastleMultiplayer* castle) {
    if (!gameUI || !castle) return;
    box = gameUI->selectionBox;
    canvas = gameUI->selectionCanvas;
    boxTransform = box ? box->get<crown::UiRect>() : nullptr;
    if (crown::UiRect* rect = boxTransform.get()) {
        // `placeBox` sets the middle of the drag, so the pivot has to be the middle of the box as
        // well.
        rect->pivot = {0.5f, 0.5f};
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    }
    if (Entity* shown = box.get()) shown->setActive(false);
    // The castle's parts carry their side's tag by now. A castle with no parts, or whose first
    // part is missing, counts as the client's.
    const bool masterSide = !castle->castleParts.empty() && castle->castleParts.front().castlePart &&
                            castle->castleParts.front().castlePart->compareTag(castle->masterClientCastle);
    targetTag = masterSide ? castle->masterClientUnit : castle->clientUnit;
}

bool BoxSelectUnits::Moving() const {
    return world().find("Mobile multiplayer") != nullptr && MobileMultiplayer::selectionModeMove;
}

void BoxSelectUnits::ChangeBoxState() {
    if (Entity* shown = box.get()) shown->setActive(isSelecting);
}

void BoxSelectUnits::update() {
    const crown::InputState& input = world().input;
    const Vec2 pointer = input.mousePosition;
    if (input.getMouseButtonDown(crown::mouseLeft) && !Moving()) {
        startPos = {pointer.x, pointer.y, 0};
        isSelecting = true;
        ChangeBoxState();
    } else if (input.getMouseButtonUp(crown::mouseLeft)) {
        isSelecting = false;
        ChangeBoxState();
    }
    if (!isSelecting) return;
    const Vec2 from{startPos.x, startPos.y};
    placeBox(from, pointer);
    selectInside(from, pointer);
}

void BoxSelectUnits::placeBox(Vec2 from, Vec2 to) {
    crown::UiRect* rect = boxTransform.get();
    if (!rect) return;
    // Set in screen pixels: the rect converts them into its canvas's units, so the box matches the drag on any
    // screen.
    rect->setScreenPosition((from + to) * 0.5f);
    rect->setScreenSize({std::fabs(to.x - from.x), std::fabs(to.y - from.y)});
}

void BoxSelectUnits::selectInside(Vec2 from, Vec2 to) {
    crown::Camera* camera = world().mainCamera();
    if (!camera) return;
    // A drag may run in any direction: from (300, 200) to (100, 500) gives left 100, right 300,
    // bottom 200 and top 500.
    const float left = std::min(from.x, to.x), right = std::max(from.x, to.x);
    const float bottom = std::min(from.y, to.y), top = std::max(from.y, to.y);
    world().findAllWithTag(targetTag, candidates);
    for (Entity* soldier : candidates) {
        Unit* unit = soldier->getInChildren<Unit>(true);
        if (!unit) continue;
        const crown::Vec3 p = camera->worldToScreenPoint(soldier->position());
        // A soldier behind the camera has no place on the screen.
        if (p.z <= 0) continue;
        // Only ever adds: a soldier the shrinking box leaves behind stays selected until the
        // castle's `ClearSelection`.
        if (p.x >= left && p.x <= right && p.y >= bottom && p.y <= top) unit->selected = true;
    }
}
