/*
 * Draws a taunt at creation, then chooses on the first tick between that taunt, played once, and a
 * looping motor sound. Both draws go through pick and use the world's random source.
 */
#include "campaign/troopAudioManager.h"

#include "campaign/FxSoundPlayer.h"
#include "campaign/troopMover.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

constexpr float tauntChance = 0.65f;  // a draw above this taunts
constexpr float opponentVolume = 0.5f;

}  // namespace

void troopAudioManager::declare(crown::ClassBuilder<troopAudioManager>& b) {
    b.field("tauntArray", &troopAudioManager::tauntArray)
        .field("defaultPlaneSfx", &troopAudioManager::defaultPlaneSfx)
        .field("defaultTankSfx", &troopAudioManager::defaultTankSfx);
}

std::string troopAudioManager::pick(const std::vector<std::string>& sounds) {
    if (sounds.empty()) return {};
    // The draw must leave out its upper bound to stay a valid index: three sounds give 0 to 2.
    return sounds[static_cast<size_t>(world().random.range(0, static_cast<int>(sounds.size())))];
}

void troopAudioManager::awake() {
    // The taunt is drawn for every column, even one that ends up playing a motor.
    currentSfx = pick(tauntArray);
}

// The creator sets the column's side and type after spawning, so they are read on the first tick.
void troopAudioManager::start() {
    const troopMover* column = entity().get<troopMover>();
    if (!column) return;
    const std::vector<std::string>& motors =
        column->troopAppliance == troopMover::troopType::aerial ? defaultPlaneSfx : defaultTankSfx;
    // Opponents branch off before the taunt draw, so they get a motor at half volume.
    if (column->troopAlliance != troopMover::troopSide::player) {
        FxSoundPlayer::playSound(entity(), pick(motors), opponentVolume, true);
    } else if (world().random.value() > tauntChance) {
        FxSoundPlayer::playSound(entity(), currentSfx, 1, false);
    } else {
        FxSoundPlayer::playSound(entity(), pick(motors), 1, true);
    }
}
