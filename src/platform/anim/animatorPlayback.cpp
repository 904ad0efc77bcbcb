/*
 * Advances a controller's state machines by the frame's time and picks their transitions. update()
 * moves each layer's clocks, asks holds() which transition may fire and passes the first match to
 * take(), which switches the state and starts the fade. The layers share one array of parameter
 * values, so a trigger consumed by an earlier layer is already clear when a later one is tested in
 * the same update.
 */
#include "platform/anim/animatorPlayback.h"

#include <algorithm>

namespace crown {

AnimatorPlayback::AnimatorPlayback(std::shared_ptr<const AnimatorController> controller)
    : source(std::move(controller)) {
    // Without a controller both arrays stay empty, so update() has no layer to visit.
    if (!source) return;
    values.resize(source->parameters.size());
    layers.resize(source->layers.size());
    reset();
}

void AnimatorPlayback::reset() {
    if (!source) return;
    for (size_t i = 0; i < values.size(); ++i) {
        const AnimatorParameter& p = source->parameters[i];
        // A trigger starts clear even when its data gives a default of true.
        values[i] = p.kind == ParameterKind::Bool && p.defaultValue;
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i] = {};
        layers[i].state = source->layers[i].defaultState;
    }
}

ParameterKind AnimatorPlayback::parameterKind(int index) const {
    return source->parameters[static_cast<size_t>(index)].kind;
}

const AnimatorStateData& AnimatorPlayback::currentState(int layerIndex) const {
    const LayerPlayback& l = layers[static_cast<size_t>(layerIndex)];
    return source->layers[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(l.state)];
}

float AnimatorPlayback::normalizedTime(int layerIndex) const {
    if (layerIndex < 0 || layerIndex >= layerCount()) return 0;
    return layers[static_cast<size_t>(layerIndex)].time / currentState(layerIndex).length;
}

float AnimatorPlayback::fadeWeight(int layerIndex) const {
    const LayerPlayback& l = layers[static_cast<size_t>(layerIndex)];
    // With no fade the current pose counts fully; this also keeps a zero duration out of the
    // division. A fade 0.05 s into 0.2 s gives 0.25.
    if (l.fadingState < 0 || l.fadeDuration <= 0) return 1;
    return std::clamp(l.fadeElapsed / l.fadeDuration, 0.0f, 1.0f);
}

bool AnimatorPlayback::holds(const AnimatorTransition& t, const LayerPlayback& l, const AnimatorLayer& data) const {
    // Exit time is tested first: 1.5 s into a state of length 2 is 0.75, which fails an exit time
    // of 0.9. With no conditions to check, reaching it is enough.
    if (t.hasExitTime && l.time / data.states[static_cast<size_t>(l.state)].length < t.exitTime) return false;
    for (const TransitionCondition& c : t.conditions) {
        bool value = values[static_cast<size_t>(c.parameter)] != 0;
        // A trigger condition holds while the trigger is set; a bool one when the value matches.
        bool wanted = source->parameters[static_cast<size_t>(c.parameter)].kind == ParameterKind::Trigger || c.equals;
        if (value != wanted) return false;
    }
    return true;
}

void AnimatorPlayback::take(const AnimatorTransition& t, LayerPlayback& l) {
    for (const TransitionCondition& c : t.conditions)
        if (source->parameters[static_cast<size_t>(c.parameter)].kind == ParameterKind::Trigger)
            values[static_cast<size_t>(c.parameter)] = 0;
    if (t.duration > 0) {
        // The old state and its time must be saved before they are overwritten below. There is one
        // fading slot, so a transition taken during a fade replaces that fade.
        l.fadingState = l.state;
        l.fadingTime = l.time;
        l.fadeElapsed = 0;
        l.fadeDuration = t.duration;
    } else {
        l.fadingState = -1;
    }
    l.state = t.to;
    l.time = 0;
}

void AnimatorPlayback::update(float seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0)) return;
    for (size_t i = 0; i < layers.size(); ++i) {
        LayerPlayback& l = layers[i];
        const AnimatorLayer& data = source->layers[i];
        l.time += seconds;
        if (l.fadingState >= 0) {
            l.fadingTime += seconds;
            l.fadeElapsed += seconds;
            if (l.fadeElapsed >= l.fadeDuration) l.fadingState = -1;
        }
        const AnimatorTransition* chosen = nullptr;
        for (const AnimatorTransition& t : data.anyState)
            if (t.to != l.state && holds(t, l, data)) {
                chosen = &t;
                break;
            }
        if (!chosen)
            for (const AnimatorTransition& t : data.states[static_cast<size_t>(l.state)].transitions)
                if (holds(t, l, data)) {
                    chosen = &t;
                    break;
                }
        if (chosen) take(*chosen, l);
    }
}

}  // namespace crown
