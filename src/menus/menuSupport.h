#pragma once
// What the menu screens and their buttons share: the tapped entity and playing a sound on the own audio source.
#include <string>

#include "platform/input/input.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {
class Entity;
class World;
}  // namespace crown

namespace menuSupport {

// The entity tapped this frame (a finger lifting or a left mouse release), or null; keeps the ray and the hit.
crown::Entity* tappedEntity(crown::World& world, crown::Ray& ray, crown::RaycastHit& hit);
// Sets the clip of `on`'s audio source and starts it unless that source is already playing; a playing source
// is not restarted. Nothing happens without a source.
void playSfx(crown::Entity& on, const std::string& clip);

}  // namespace menuSupport
