/*
 * Forwards tap lookup to the platform and plays a clip through the audio source of the given
 * entity.
 */
#include "menus/menuSupport.h"

#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/input/tapFinder.h"

namespace menuSupport {

crown::Entity* tappedEntity(crown::World& world, crown::Ray& ray, crown::RaycastHit& hit) {
    // The crown:: qualifier selects the platform's function rather than this one of the same name.
    return crown::tappedEntity(world, ray, hit);
}

void playSfx(crown::Entity& on, const std::string& clip) {
    crown::AudioSource* source = on.get<crown::AudioSource>();
    if (!source) return;
    source->clip = clip;
    if (!source->isPlaying()) source->play();
}

}  // namespace menuSupport
