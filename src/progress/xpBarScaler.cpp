#include "progress/xpBarScaler.h"

#include "campaign/gameManager.h"
#include "platform/core/world.h"
#include "progress/progressKeys.h"

namespace {

// The shape's three proportions and limits; all three limits are reached at about 20000 experience.
constexpr float barCentrePerXp = 1.0f / 4650;
constexpr float barLengthPerXp = 1.0f / 2000;
constexpr float arrowPerXp = 1.0f / 2450;
constexpr float barStart = -4.3f;
constexpr float barCentreLimit = 0;
constexpr float barLengthLimit = 10;
constexpr float arrowLimit = 3.9f;

// The base registry marks a campaign level, where the experience changes when the match is decided.
constexpr const char* campaignMarker = "___SceneGraph";

}  // namespace

void xpBarScaler::declare(crown::ClassBuilder<xpBarScaler>& b) {
    b.field("xp", &xpBarScaler::xp).field("arrowObject", &xpBarScaler::arrowObject);
}

void xpBarScaler::start() {
    readExperience();
}

void xpBarScaler::update() {
    // Until the first delayed read lands every tick starts another; they all read the same value.
    if (!fetchPrefs && gameManager::GameIsFinished && world().find(campaignMarker)) startRoutine(delayedFetch());
    shapeBar();
}

crown::Routine xpBarScaler::delayedFetch() {
    co_await crown::waitSeconds(fetchDelaySeconds);
    fetchPrefs = true;
    readExperience();
}

void xpBarScaler::readExperience() {
    xp = static_cast<float>(progressKeys::read(world().prefs(), progressKeys::userExperience));
}

void xpBarScaler::shapeBar() {
    crown::Entity& bar = entity();
    crown::Vec3 position = bar.localPosition();
    crown::Vec3 scale = bar.localScale();
    position.z = xp * barCentrePerXp + barStart;
    scale.z = xp * barLengthPerXp;
    if (position.z > barCentreLimit) position.z = barCentreLimit;
    if (scale.z > barLengthLimit) scale.z = barLengthLimit;
    bar.setLocalPosition(position);
    bar.setLocalScale(scale);
    if (arrowObject) {
        crown::Vec3 arrow = arrowObject->localPosition();
        arrow.z = xp * arrowPerXp + barStart;
        if (arrow.z > arrowLimit) arrow.z = arrowLimit;
        arrowObject->setLocalPosition(arrow);
    }
}
