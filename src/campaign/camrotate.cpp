/*
 * Keeps a 0/1 preference in step with quarter turns of the main camera: start sets it to 1 and
 * each turn flips it, so after two turns it reads 1 again though the view is half round.
 */
#include "campaign/camrotate.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"

namespace {

constexpr const char* cameraKey = "camera";
constexpr float quarterTurn = 90;

}  // namespace

void camrotate::declare(crown::ClassBuilder<camrotate>& b) {
    b.method("camrotation", &camrotate::camrotation);
}

void camrotate::start() {
    world().prefs().setInt(cameraKey, 1);
}

void camrotate::camrotation() {
    crown::Camera* camera = world().mainCamera();
    // Without a main camera the preference is left unflipped too, so the two stay in step.
    if (!camera) return;
    crown::Entity& view = camera->entity();
    view.setRotation(view.rotation() * crown::Quat::axisAngle(crown::Vec3::up(), quarterTurn));
    crown::PreferenceStore& prefs = world().prefs();
    prefs.setInt(cameraKey, prefs.getInt(cameraKey) == 1 ? 0 : 1);
}
