/*
 * Each tick starts a routine that looks for a tap; a hit on the back button plays the click, waits
 * 0.15 seconds and asks for the scene in backTo. The back key is read in lateUpdate and asks for
 * the same scene without that wait.
 */
#include "menus/backToButton.h"

#include "menus/menuSupport.h"
#include "navigation/nowLoading.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

constexpr float clickSeconds = 0.15f;
constexpr const char* buttonName = "BackButton";

}  // namespace

void backToButton::declare(crown::ClassBuilder<backToButton>& b) {
    b.field("backTo", &backToButton::backTo)
        .field("menuClickSfx", &backToButton::menuClickSfx)
        .method("playSFX", &backToButton::playSFX);
}

void backToButton::update() {
    startRoutine(tapManager());
}

crown::Routine backToButton::tapManager() {
    crown::Entity* tapped = menuSupport::tappedEntity(world(), ray, hitInfo);
    // The tapped entity is matched by name, so this component need not sit on the button itself. A
    // tick without a tap ends here.
    if (!tapped || tapped->name() != buttonName) co_return;
    playSFX(menuClickSfx);
    co_await crown::waitSeconds(clickSeconds);
    nowLoading::loadOrCallOff(world(), backTo);
}

// After every tick, so the back key wins over anything the ticks started: at once, without sound or fade.
void backToButton::lateUpdate() {
    if (world().input.getKeyDown(crown::Key::Escape)) nowLoading::loadOrCallOff(world(), backTo);
}

void backToButton::playSFX(std::string sfx) {
    menuSupport::playSfx(entity(), sfx);
}
