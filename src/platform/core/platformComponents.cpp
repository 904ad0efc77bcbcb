/*
 * Makes the engine's component classes known by calling classOf for each and ignoring the result,
 * leaving the physics and UI classes to their own registration functions.
 */
#include "platform/core/platformComponents.h"

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown {

void registerPlatformComponents() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so that a nested call during registration returns at once.
    done = true;
    classOf<Camera>();
    classOf<MeshRenderer>();
    classOf<SkinnedMeshRenderer>();
    classOf<TextMesh>();
    classOf<SpotLight>();
    classOf<DirectionalLight>();
    classOf<ParticleEffect>();
    classOf<AudioSource>();
    classOf<Animator>();
    registerPhysicsComponents();
    classOf<NavMeshAgent>();
    registerUiComponents();
    classOf<NetworkView>();
}

}  // namespace crown
