/*
 * Spawns clouds at intervals for as long as the component runs. start() decides by one random draw
 * whether there will be clouds, and allowFirstCloud() then waits, fixes the interval and raises
 * canCreateCloud. From there update() and createCloud() pass that flag back and forth.
 */
#include "campaign/FXCreator.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/checker.h"

namespace {

// Whole seconds; the upper ends are excluded.
constexpr int firstCloudEarliest = 5;
constexpr int firstCloudLatest = 20;
constexpr int delayShortest = 30;
constexpr int delayLongest = 60;
constexpr float delayStretch = 1.2f;

constexpr crown::Vec3 rightEntry{15, 0.6f, -3.5f};
constexpr crown::Vec3 leftEntry{-15, 0.6f, -3};

}  // namespace

void FXCreator::declare(crown::ClassBuilder<FXCreator>& b) {
    b.field("cloudFX", &FXCreator::cloudFX).check([](FXCreator& c, crown::CheckContext& ctx) {
        if (c.cloudFX.empty() || c.cloudFX[0].empty()) ctx.fail("cloudFX", "needs a cloud template as entry 0");
    });
}

void FXCreator::start() {
    // The draw must exceed the field's value, so raising it makes clouds rarer.
    if (world().random.value() > cloudFxCreationChance) startRoutine(allowFirstCloud());
}

void FXCreator::update() {
    if (canCreateCloud) startRoutine(createCloud());
}

crown::Routine FXCreator::allowFirstCloud() {
    co_await crown::waitSeconds(world().random.range(firstCloudEarliest, firstCloudLatest));
    cloudCreationDelay = static_cast<float>(world().random.range(delayShortest, delayLongest));
    canCreateCloud = true;
}

crown::Routine FXCreator::createCloud() {
    // Lowered before the wait, so update() starts no second routine meanwhile.
    canCreateCloud = false;
    crown::Vec3 at = world().random.value() > 0.5f ? rightEntry : leftEntry;
    if (!cloudFX.empty())
        if (crown::Entity* cloud = world().spawn(cloudFX[0], at, crown::Quat::euler(0, 180, 0)))
            cloud->setName("CloudFX");
    // Drawn delays of 30 to 59 give 36 to 70.8 seconds between clouds.
    co_await crown::waitSeconds(cloudCreationDelay * delayStretch);
    canCreateCloud = true;
}
