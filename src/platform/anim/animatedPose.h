#pragma once
// The pose of one animated model: layer 0 of a running controller played on a rig. Each state of the layer is
// matched once, when bound, with the rig's clip of the state's clip name; a state without a clip shows the bind
// pose. The clip is played at the state's pace: the state's normalised time picks the point in the clip (its
// fractional part for looping states, at most 1 for others), so a 1 s clip in a 0.5 s state plays twice as fast.
// During a fade the old state's pose is blended into the new one. Buffers are sized when bound; evaluate()
// allocates nothing.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/anim/animatorPlayback.h"
#include "platform/anim/skeleton.h"

namespace crown {

class AnimatedPose {
public:
    AnimatedPose() = default;
    // `missingClips` receives the names of the layer's clips the rig lacks.
    AnimatedPose(std::shared_ptr<const Rig> rig, const AnimatorController* controller,
                 std::vector<std::string>* missingClips = nullptr);

    bool empty() const { return !rig; }
    const Rig* rigUsed() const { return rig.get(); }
    void evaluate(const AnimatorPlayback& playback);
    // One skin matrix per bone, in bone order.
    std::span<const Mat4> boneMatrices() const { return skin; }
    // The local pose and the model-space bone transforms of the last evaluation (where to hang a weapon).
    std::span<const BoneTransform> localPose() const { return pose; }
    std::span<const BoneTransform> modelPose() const { return model; }

private:
    std::shared_ptr<const Rig> rig;
    std::vector<const AnimationClip*> clipOfState;  // layer 0, by state index; null shows the bind pose
    std::vector<BoneTransform> pose;
    std::vector<BoneTransform> fadingPose;
    std::vector<BoneTransform> model;
    std::vector<Mat4> skin;

    void sampleState(int state, float seconds, std::span<BoneTransform> into) const;
};

}  // namespace crown
