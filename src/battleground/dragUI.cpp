/*
 * Waking settles once which element moves, so later changes of parent or children do not alter it;
 * each drag event then shifts that element's UiRect.
 */
#include "battleground/dragUI.h"

#include "platform/core/entity.h"

void dragUI::declare(crown::ClassBuilder<dragUI>& b) {
    // The names stand in the order of the enum's values, 0 to 3.
    b.field("dragObject", &dragUI::dragObject, {"thisObject", "parentObject", "childObject", "rootObject"});
}

void dragUI::awake() {
    crown::Entity* chosen = &entity();
    switch (dragObject) {
        case DragObject::thisObject:
            break;
        case DragObject::parentObject:
            chosen = entity().parent();
            break;
        case DragObject::childObject:
            chosen = entity().children().empty() ? nullptr : entity().children().front();
            break;
        case DragObject::rootObject:
            while (chosen->parent()) chosen = chosen->parent();
            break;
    }
    // With no parent or child to choose, the reference stays empty and drags do nothing.
    dragRect = chosen ? chosen->get<crown::UiRect>() : nullptr;
}

void dragUI::onPointerDrag(const crown::PointerEvent& e) {
    if (crown::UiRect* rect = dragRect.get()) rect->moveByScreenPixels(e.delta);
}
