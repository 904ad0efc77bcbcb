/*
 * Keeps the results panel fitted to the main camera by rewriting three transforms once at the
 * start and again in each late update. The stage moves to the panel's shown position, turns to the
 * camera and grows until the panel covers the view. The panel then gets its own world position
 * back, and the contents get a local offset and scale that cancel the scales above them. No result
 * is kept between calls, so a changed camera or window shape is picked up by the next one.
 */
#include "progress/winPlaneLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"
#include "progress/winPlane.h"

using crown::Vec3;

namespace {

constexpr float degreesToRadians = 3.14159265358979f / 180;
// Turns the stage's flat x-z plane up to face the camera: its +y looks back at the camera, its +z is the
// screen's up.
constexpr float faceCameraPitch = -90;

}  // namespace

void winPlaneLayout::declare(crown::ClassBuilder<winPlaneLayout>& b) {
    b.field("panel", &winPlaneLayout::panel)
        .field("contents", &winPlaneLayout::contents)
        .field("contentSize", &winPlaneLayout::contentSize)
        .field("screenShare", &winPlaneLayout::screenShare)
        .field("backdropMargin", &winPlaneLayout::backdropMargin)
        .field("contentLift", &winPlaneLayout::contentLift)
        .check([](winPlaneLayout& c, crown::CheckContext& ctx) {
            if (!c.panel || !c.panel->get<winPlane>())
                ctx.fail("panel", "must name the entity with the results panel (winPlane)");
            // Written as a negated "greater than", so a NaN fails the check as well as zero and
            // negative sizes.
            if (!(c.contentSize.x > 0 && c.contentSize.y > 0)) ctx.fail("contentSize", "must be more than 0 each way");
            if (!(c.screenShare > 0 && c.screenShare <= 1))
                ctx.fail("screenShare", "is " + crown::floatText(c.screenShare) + "; it must be above 0 and at most 1");
            if (!(c.contentLift >= 0))
                ctx.fail("contentLift", "is " + crown::floatText(c.contentLift) + "; it cannot be negative");
            if (!(c.backdropMargin >= 1))
                ctx.fail("backdropMargin", "is " + crown::floatText(c.backdropMargin) + "; it must be at least 1");
        });
}

void winPlaneLayout::start() {
    fitToCamera();
}

void winPlaneLayout::lateUpdate() {
    fitToCamera();
}

void winPlaneLayout::fitToCamera() {
    crown::Camera* camera = world().mainCamera();
    if (!camera || !panel || !contents) return;
    const crown::Entity& eye = camera->entity();
    const crown::Quat view = eye.rotation();
    const Vec3 forward = view * Vec3::forward(), up = view * Vec3::up(), right = view * Vec3::right();
    const Vec3 shown = winPlane::shownPosition;
    // Depth is measured along the view direction, not as the straight distance, because the view's
    // height grows with it. A panel behind the camera gives a negative depth and ends the fit.
    const float depth = dot(shown - eye.position(), forward);
    if (!(depth > camera->nearClipPlane)) return;
    const float slope = std::tan(camera->fieldOfView * 0.5f * degreesToRadians);
    // Half the view's height and width at the panel and at its contents.
    const float halfHeight = camera->orthographic ? camera->orthographicSize : depth * slope;
    const float halfWidth = halfHeight * camera->aspect();
    // The lift brings the contents nearer, where a perspective view shows less. The near plane is
    // the floor, so a large lift cannot make the depth zero or negative.
    const float contentDepth = std::max(depth - contentLift, camera->nearClipPlane);
    const float contentHalfHeight = camera->orthographic ? camera->orthographicSize : contentDepth * slope;
    const float contentHalfWidth = contentHalfHeight * camera->aspect();
    // Where the middle of the screen meets the panel's plane, seen from the panel.
    const Vec3 offset = eye.position() + forward * depth - shown;
    const float across = dot(offset, right), upwards = dot(offset, up);

    const Vec3 panelScale = panel->localScale();
    if (!(panelScale.x > 0 && panelScale.z > 0)) return;
    // The backdrop is centred on the panel, not on the screen, so the offset is added on both
    // sides. With half width 8, offset 2, panel scale 10 and margin 1.05 the width asks for 1.05 *
    // 20 / 10 = 2.1.
    const float stageScale = backdropMargin * std::max(2 * (halfWidth + std::abs(across)) / panelScale.x,
                                                       2 * (halfHeight + std::abs(upwards)) / panelScale.z);
    // The panel keeps its own place in the world (waiting out of view, or shown); only its look follows the stage.
    const Vec3 panelAt = panel->position();
    entity().setPosition(shown);
    entity().setRotation(view * crown::Quat::euler(faceCameraPitch, 0, 0));
    entity().setLocalScale({stageScale, 1, stageScale});
    // Moving the stage carried its child along, so this must come after the three stage calls.
    panel->setPosition(panelAt);

    const float panelWidth = stageScale * panelScale.x, panelHeight = stageScale * panelScale.z;
    // The tighter direction decides: a view of 17.8 by 10 over contents of 18 by 11 gives
    // min(0.99, 0.91) * 0.92, about 0.84.
    const float contentScale =
        screenShare * std::min(2 * contentHalfWidth / contentSize.x, 2 * contentHalfHeight / contentSize.y);
    Vec3 at = contents->localPosition();
    // Local values are multiplied by the stage's and the panel's scale, so world distances are
    // divided by both here.
    at.x = across / panelWidth;
    at.z = upwards / panelHeight;
    contents->setLocalPosition(at);
    Vec3 size = contents->localScale();
    // Dividing each axis by its own panel size keeps the contents undistorted on a panel that is
    // not square.
    size.x = contentScale / panelWidth;
    size.z = contentScale / panelHeight;
    contents->setLocalScale(size);
}
