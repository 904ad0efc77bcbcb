#pragma once
// What the menu screens and their buttons share: reading a tap, the tap ray, and playing a sound on the own
// audio source.
#include <string>

#include "platform/input/input.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {
class Entity;
class World;
}  // namespace crown

namespace menuSupport {

// A tap as the menus read it: the first touch when its phase has ended, else a left mouse release this frame.
bool findTap(const crown::InputState& input, crown::Vec2& point);
// Casts the tap ray from the main camera through `point`, of unlimited length, keeping the ray and the hit;
// the entity hit, or null (also when there is no camera).
crown::Entity* castTapRay(crown::World& world, crown::Vec2 point, crown::Ray& ray, crown::RaycastHit& hit);
// The tapped entity of this frame, or null: findTap, then castTapRay.
crown::Entity* tappedEntity(crown::World& world, crown::Ray& ray, crown::RaycastHit& hit);
// Sets the clip of `on`'s audio source and starts it unless that source is already playing; a playing source
// is not restarted. Nothing happens without a source.
void playSfx(crown::Entity& on, const std::string& clip);

}  // namespace menuSupport
