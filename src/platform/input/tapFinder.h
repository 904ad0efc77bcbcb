#pragma once
// The tap ray: a tap is the first touch whose phase has ended, else a left mouse release (or, where the game
// wants it, a press) this frame; a ray from the main camera through its screen point gives the first collider
// hit. Every tappable thing in the game is found this way.
#include <limits>

#include "platform/input/input.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {

class Entity;
class World;

// Which edge of the left mouse button counts as a tap. A finger always counts when it lifts.
enum class MouseTap { release, press };

constexpr float unlimitedTapReach = std::numeric_limits<float>::infinity();

// The screen point of this frame's tap, if there is one.
bool findTap(const InputState& input, Vec2& point, MouseTap mouse = MouseTap::release);

// Casts the ray from the main camera through `point`, keeping the ray and the hit; the entity hit within
// `reach`, or null (also when there is no main camera, and then `ray` is left as it was).
Entity* entityAtScreenPoint(World& world, Vec2 point, Ray& ray, RaycastHit& hit, float reach = unlimitedTapReach);

// The entity tapped this frame, or null: findTap, then entityAtScreenPoint.
Entity* tappedEntity(World& world, Ray& ray, RaycastHit& hit, MouseTap mouse = MouseTap::release,
                     float reach = unlimitedTapReach);

}  // namespace crown
