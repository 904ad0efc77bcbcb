/*
 * Turns the state of a running controller into skin matrices for one rig. Binding resolves each
 * state's clip to a pointer and sizes the buffers. Evaluation then samples the current state into
 * `pose`, samples a fading state, if there is one, into `fadingPose`, blends the two and derives
 * `model` and `skin` from the result. Clips are found by state index, so the playback evaluated
 * should run the controller that was bound.
 */
#include "platform/anim/animatedPose.h"

#include <algorithm>
#include <cmath>

namespace crown {

AnimatedPose::AnimatedPose(std::shared_ptr<const Rig> rigToUse, const AnimatorController* controller,
                           std::vector<std::string>* missingClips)
    : rig(std::move(rigToUse)) {
    if (!rig) return;
    size_t bones = static_cast<size_t>(rig->skeleton.boneCount());
    pose.resize(bones);
    fadingPose.resize(bones);
    model.resize(bones);
    skin.resize(bones);
    if (controller && !controller->layers.empty()) {
        for (const AnimatorStateData& state : controller->layers[0].states) {
            const AnimationClip* clip = rig->clip(state.clip);
            if (!clip && missingClips) missingClips->push_back(state.clip);
            // A null is stored too, so the list stays index for index with the layer's states.
            clipOfState.push_back(clip);
        }
    }
    // Gives the matrices a usable value before the first evaluate().
    bindPose(rig->skeleton, pose);
    skinMatrices(rig->skeleton, pose, model, skin);
}

void AnimatedPose::sampleState(int state, float seconds, std::span<BoneTransform> into) const {
    bindPose(rig->skeleton, into);
    if (state < 0 || static_cast<size_t>(state) >= clipOfState.size()) return;
    if (const AnimationClip* clip = clipOfState[static_cast<size_t>(state)]) clip->sampleWithin(seconds, into);
}

void AnimatedPose::evaluate(const AnimatorPlayback& playback) {
    if (!rig) return;
    if (playback.layerCount() == 0) {
        bindPose(rig->skeleton, pose);
    } else {
        const AnimatorLayer& layer = playback.controller()->layers[0];
        // The point in the clip the state's normalised time stands for.
        auto clipSeconds = [&](int state, float secondsInState) {
            // A playback of another controller than the one bound shows the bind pose, not a stray read.
            if (static_cast<size_t>(state) >= clipOfState.size() || !clipOfState[static_cast<size_t>(state)])
                return 0.0f;
            const AnimatorStateData& data = layer.states[static_cast<size_t>(state)];
            const AnimationClip* clip = clipOfState[static_cast<size_t>(state)];
            // A looping 0.5 s state at 0.6 s stands at 1.2, which is 0.2 of the clip; without the
            // loop it holds at 1, the clip's end.
            float normalized = secondsInState / data.length;
            float inClip = data.loop ? normalized - std::floor(normalized) : std::min(normalized, 1.0f);
            return inClip * clip->length;
        };
        const LayerPlayback& l = playback.layer(0);
        sampleState(l.state, clipSeconds(l.state, l.time), pose);
        if (l.fadingState >= 0) {
            sampleState(l.fadingState, clipSeconds(l.fadingState, l.fadingTime), fadingPose);
            blendPoses(fadingPose, pose, playback.fadeWeight(0));
        }
    }
    skinMatrices(rig->skeleton, pose, model, skin);
}

}  // namespace crown
