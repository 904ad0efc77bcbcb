/*
 * Shows the number of waves left on a 3D text. start takes the count from the commander's
 * numberOfWaves, and update rewrites the text from it on each call, so a change to remainingWave
 * shows at the next update.
 */
#include "campaign/endlessManager.h"

#include <string>

#include "campaign/enemyMastermind.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"

// Static, so all instances share one count and it outlives the level; start must overwrite it.
int32_t endlessManager::remainingWave = 0;

namespace {

void checkCounter(endlessManager& m, crown::CheckContext& ctx) {
    if (!m.enemyAI || !m.enemyAI->get<enemyMastermind>())
        ctx.fail("enemyAI", "must name the entity that carries the enemyMastermind whose waves are counted");
    if (!m.wave3dText || !m.wave3dText->get<crown::TextMesh>())
        ctx.fail("wave3dText", "must name an entity with a TextMesh to show the counter on");
}

}  // namespace

void endlessManager::declare(crown::ClassBuilder<endlessManager>& b) {
    b.field("enemyAI", &endlessManager::enemyAI).field("wave3dText", &endlessManager::wave3dText).check(checkCounter);
}

// Without a commander no wave can come, so the counter starts at its end rather than at a past level's value.
void endlessManager::start() {
    const enemyMastermind* commander = enemyAI ? enemyAI->get<enemyMastermind>() : nullptr;
    remainingWave = commander ? commander->numberOfWaves : 0;
}

void endlessManager::update() {
    crown::TextMesh* text = wave3dText ? wave3dText->get<crown::TextMesh>() : nullptr;
    if (!text) return;
    // Zero and anything below it read as the final wave, while a count of 3 reads "3 Wave to go".
    text->text = remainingWave <= 0 ? std::string("Final Wave") : std::to_string(remainingWave) + " Wave to go";
}
