#pragma once
// The animator component: runs the controller named in `controller` (assets/animators/<name>.json) on its
// entity. Game code sets bool parameters and triggers during its ticks; the animator advances in the late tick,
// after every tick of the frame, by the scaled frame time times `speed`, so a time scale of 0 freezes it.
// Parameters are set and read by name; a name the controller lacks (or a bool set as a trigger, or the other
// way round) writes one log line the first time on this animator and is otherwise ignored.
// With a `rig` (registered in RigLibrary by the game's art), layer 0's pose is evaluated into bone matrices for
// the renderer (see AnimatedPose) when they are first asked for after a late tick, so a model nobody draws (a
// headless run, a soldier off screen) costs no pose.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animatedPose.h"
#include "platform/anim/animatorPlayback.h"
#include "platform/core/component.h"

namespace crown {

class CheckContext;

// What a layer is doing now.
struct AnimatorStateInfo {
    std::string_view name;     // empty without a controller
    float normalizedTime = 0;  // see AnimatorPlayback: grows past 1
    float length = 0;          // seconds
    bool loop = false;
};

class Animator : public Component {
    CROWN_COMPONENT(Animator)
public:
    std::string controller;
    std::string rig;  // optional
    float speed = 1;

    void awake() override;
    void lateUpdate() override;

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    bool hasController() const;
    int layerCount() const;
    AnimatorStateInfo currentStateInfo(int layer = 0) const;
    float normalizedTime(int layer = 0) const { return currentStateInfo(layer).normalizedTime; }
    bool isInState(std::string_view stateName, int layer = 0) const {
        return currentStateInfo(layer).name == stateName;
    }
    // The running controller, for the renderer and tools; empty (no layers) when the controller is missing.
    const AnimatorPlayback& playback() const;
    // Skin matrices of the state after the last late tick, one per bone of the rig; empty without a rig.
    std::span<const Mat4> boneMatrices() const { return animatedPose().boneMatrices(); }
    const AnimatedPose& animatedPose() const;
    // Back to the default states and parameter values, with the controller and rig named now.
    void rebind();

private:
    mutable AnimatorPlayback running;
    mutable AnimatedPose pose;
    mutable bool poseStale = false;  // the playback moved since the pose was evaluated
    mutable bool bound = false;
    mutable std::vector<std::string> reported;  // names already logged as unknown

    void bind() const;
    // The parameter's index when it exists with that kind; otherwise logs (once per name) and returns -1.
    int parameterFor(std::string_view name, ParameterKind kind) const;
};

// Checks that every animator in `world` names a controller that exists and parses; problems name `file`.
void checkAnimatorReferences(World& world, const std::string& file, std::vector<LoadIssue>& issues);

}  // namespace crown
