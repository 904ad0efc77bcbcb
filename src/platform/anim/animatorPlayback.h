#pragma once
// One running copy of an animator controller: parameter values, and per layer the current state, the time spent
// in it and the fade from the state it left. Everything is sized when it is made; update() allocates nothing.
//
// A frame's update, layer by layer: the time in the current state (and in the state being faded out) grows by
// the frame's seconds; then the any-state transitions and after them the current state's own transitions are
// tried in file order, and the first whose conditions hold (and whose exit time is reached) is taken. At most
// one transition per layer per update. Taking one consumes the triggers its conditions used, starts the new state
// at time 0 and, with a duration, fades the old state's pose out over that many seconds. The new state is the
// current one at once, fade or not. An update of 0 seconds (time scale 0) changes nothing: no time passes and
// no transition is taken, so triggers set meanwhile wait for the next real frame. An any-state transition never
// restarts the state it leads to when that state is already current.
//
// Normalised time = seconds in the state / the state's length. It keeps growing past 1 in looping and
// non-looping states alike: 2.25 is a quarter into the third loop; callers that want the position inside the
// loop take its fractional part. Exit time is compared with this whole number, so an exit time of 0.9 on a
// looping state is reached once, in the first loop.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/anim/animatorController.h"

namespace crown {

struct LayerPlayback {
    int state = 0;
    float time = 0;        // seconds in `state`
    int fadingState = -1;  // the state being faded out, -1 when none
    float fadingTime = 0;  // seconds in the fading state, still counting
    float fadeElapsed = 0;
    float fadeDuration = 0;
};

class AnimatorPlayback {
public:
    AnimatorPlayback() = default;  // no controller: no layers, no parameters
    explicit AnimatorPlayback(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController* controller() const { return source.get(); }
    // Back to every layer's default state and every parameter's default.
    void reset();
    // Advances by `seconds` of scaled game time.
    void update(float seconds);

    int parameterIndex(std::string_view name) const { return source ? source->parameterIndex(name) : -1; }
    // Index-based access for hot paths; the caller checks the index and kind (parameterKind) first.
    ParameterKind parameterKind(int index) const;
    void setBool(int index, bool value) { values[static_cast<size_t>(index)] = value; }
    bool getBool(int index) const { return values[static_cast<size_t>(index)] != 0; }
    void setTrigger(int index) { values[static_cast<size_t>(index)] = 1; }
    void resetTrigger(int index) { values[static_cast<size_t>(index)] = 0; }
    bool isTriggerSet(int index) const { return values[static_cast<size_t>(index)] != 0; }

    int layerCount() const { return static_cast<int>(layers.size()); }
    const LayerPlayback& layer(int index) const { return layers[static_cast<size_t>(index)]; }
    const AnimatorStateData& currentState(int layerIndex) const;
    float normalizedTime(int layerIndex) const;
    // How far the fade into the current state has come, in [0, 1]; 1 when no fade runs.
    float fadeWeight(int layerIndex) const;

private:
    std::shared_ptr<const AnimatorController> source;
    std::vector<uint8_t> values;  // per parameter: the bool, or 1 while a trigger is set
    std::vector<LayerPlayback> layers;

    bool holds(const AnimatorTransition& t, const LayerPlayback& l, const AnimatorLayer& data) const;
    void take(const AnimatorTransition& t, LayerPlayback& l);
};

}  // namespace crown
