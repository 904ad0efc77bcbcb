/*
 * Compares the entity tapped this frame with its own and, on a match, plays the sound and then
 * invokes the bound operation.
 */
#include "menus/tapButton.h"

#include "menus/menuSupport.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/checker.h"

void tapButton::declare(crown::ClassBuilder<tapButton>& b) {
    b.field("onTap", &tapButton::onTap)
        .field("tapSfx", &tapButton::tapSfx)
        .check([](tapButton& c, crown::CheckContext& ctx) {
            if (c.onTap.empty()) ctx.fail("onTap", "names no operation; the button would do nothing");
        });
}

void tapButton::update() {
    // Without a tap the result is null, which never equals the own entity, so this one test covers
    // both cases.
    if (menuSupport::tappedEntity(world(), ray, hitInfo) != &entity()) return;
    menuSupport::playSfx(entity(), tapSfx);
    onTap.invoke();
}
