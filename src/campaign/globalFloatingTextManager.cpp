/*
 * Animates one text with three routines that run side by side. start sets the text and size, books
 * the entity's removal and starts them. Each keeps its own time and changes something different,
 * namely size, z position and alpha, so they do not disturb each other. The slowest end at about 3
 * seconds, before the removal at 4.
 */
#include "campaign/globalFloatingTextManager.h"

#include <algorithm>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"

namespace {

constexpr float growRate = 1.4f;
constexpr float growDivisor = 24;
constexpr float driftSeconds = 3;
constexpr float driftDivisor = 1.5f;
constexpr float fadeDelaySeconds = 1;
constexpr float fadeSeconds = 2;
constexpr float fadePerSecond = 0.5f;

}  // namespace

void globalFloatingTextManager::declare(crown::ClassBuilder<globalFloatingTextManager>& b) {
    b.field("startingPoint", &globalFloatingTextManager::startingPoint)
        .field("textOutput", &globalFloatingTextManager::textOutput);
}

void globalFloatingTextManager::start() {
    crown::Vec3 own = entity().position();
    startingPoint = {own.x, 0.5f, own.z};
    if (crown::TextMesh* text = entity().get<crown::TextMesh>()) {
        text->text = textOutput;
        text->characterSize = startingSize;
    }
    world().destroy(&entity(), lifetime);
    startRoutine(grow());
    startRoutine(drift());
    startRoutine(fade());
}

crown::Routine globalFloatingTextManager::grow() {
    float t = 0;
    while (t < 1) {
        // At 1.4 per second t reaches 1 after about 0.71 seconds, when the size has gone from
        // 0.035 to about 0.077.
        t += growRate * world().time.deltaTime;
        if (crown::TextMesh* text = entity().get<crown::TextMesh>())
            text->characterSize = startingSize + t / growDivisor;
        co_await crown::nextFrame();
    }
}

crown::Routine globalFloatingTextManager::drift() {
    float t = 0;
    while (t < driftSeconds) {
        t += world().time.deltaTime;
        crown::Vec3 own = entity().position();
        // z is worked out from the starting point and not added up, so it ends about 2 units on (3
        // / 1.5); x and y are read afresh and kept.
        entity().setPosition({own.x, own.y, startingPoint.z + t / driftDivisor});
        co_await crown::nextFrame();
    }
}

crown::Routine globalFloatingTextManager::fade() {
    co_await crown::waitSeconds(fadeDelaySeconds);
    float t = 0;
    while (t < fadeSeconds) {
        t += world().time.deltaTime;
        // Half transparent after 1 second and gone after 2; fadePerSecond has to stay 1 /
        // fadeSeconds for the fade to end at 0.
        setAlpha(1 - fadePerSecond * t);
        co_await crown::nextFrame();
    }
}

// The last step overshoots by a fraction of a frame; a colour never goes below fully transparent.
void globalFloatingTextManager::setAlpha(float alpha) {
    alpha = std::max(alpha, 0.0f);
    if (crown::TextMesh* text = entity().get<crown::TextMesh>()) text->color.a = alpha;
    if (crown::MeshRenderer* r = entity().get<crown::MeshRenderer>()) r->material.color.a = alpha;
}
