#include "navigation/nowLoading.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"

bool nowLoading::canFade = false;

namespace {

constexpr crown::Vec3 hiddenPosition{0, -3, 0};
constexpr crown::Vec3 coveringPosition{0, 7.5f, 0};
// The alpha climbs by twice the frame time: opaque after half a second of game time.
constexpr float alphaPerSecond = 2;

}  // namespace

void nowLoading::declare(crown::ClassBuilder<nowLoading>& b) {
    b.field("fadeFlag", &nowLoading::fadeFlag);
}

void nowLoading::start() {
    canFade = false;
    hide();
}

void nowLoading::update() {
    if (canFade && !fadeFlag) {
        fadeFlag = true;
        fading = startRoutine(fade());
    } else if (!canFade && fadeFlag) {
        // Called off after a refused load: the scene goes on and must be seen.
        stopRoutine(fading);
        hide();
    }
}

crown::Routine nowLoading::fade() {
    entity().setPosition(coveringPosition);
    float t = 0;
    do {
        t += alphaPerSecond * world().time.deltaTime;
        setAlpha(t);
        co_await crown::nextFrame();
    } while (t < 1);
}

void nowLoading::hide() {
    fadeFlag = false;
    entity().setPosition(hiddenPosition);
    setAlpha(0);
}

void nowLoading::setAlpha(float alpha) {
    if (auto* renderer = entity().get<crown::MeshRenderer>()) renderer->material.color.a = alpha;
}

bool nowLoading::loadOrCallOff(crown::World& world, std::string_view scene) {
    if (world.loadScene(scene)) return true;
    callOffFade();
    return false;
}

bool nowLoading::loadOrCallOff(crown::World& world, int buildIndex) {
    if (world.loadScene(buildIndex)) return true;
    callOffFade();
    return false;
}
