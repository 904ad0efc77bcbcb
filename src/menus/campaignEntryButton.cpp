/*
 * Each tick compares the tapped entity with the component's own; a match starts a routine that
 * flattens the button, waits loadSeconds and asks for campaignMenu. The opening flag holds off
 * further taps from the press until a refused load restores the button.
 */
#include "menus/campaignEntryButton.h"

#include "menus/menuSupport.h"
#include "navigation/nowLoading.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/checker.h"

namespace {

constexpr float pressedHeight = 0.001f;

}  // namespace

void campaignEntryButton::declare(crown::ClassBuilder<campaignEntryButton>& b) {
    b.field("campaignMenu", &campaignEntryButton::campaignMenu)
        .field("menuTapSfx", &campaignEntryButton::menuTapSfx)
        .field("loadSeconds", &campaignEntryButton::loadSeconds)
        .check([](campaignEntryButton& c, crown::CheckContext& ctx) {
            if (c.campaignMenu.empty()) ctx.fail("campaignMenu", "names no scene to open");
            if (c.loadSeconds < 0) ctx.fail("loadSeconds", "is negative");
        });
}

void campaignEntryButton::update() {
    if (opening || menuSupport::tappedEntity(world(), ray, hitInfo) != &entity()) return;
    startRoutine(openCampaign());
}

crown::Routine campaignEntryButton::openCampaign() {
    opening = true;
    menuSupport::playSfx(entity(), menuTapSfx);
    authoredScale = entity().localScale();
    // Only y is replaced: a scale of (2, 1, 3) becomes (2, 0.001, 3).
    entity().setLocalScale({authoredScale.x, pressedHeight, authoredScale.z});
    nowLoading::canFade = true;
    co_await crown::waitSeconds(loadSeconds);
    // When the load goes ahead, opening stays true, so no later tap starts a second one.
    if (nowLoading::loadOrCallOff(world(), campaignMenu)) co_return;
    entity().setLocalScale(authoredScale);
    opening = false;
}
