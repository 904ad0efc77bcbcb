/*
 * Connects an entity to its controller's playback and, if a rig is named, to the pose made from
 * it. Accessors call bind() first, which is why the playback and the pose are mutable. Parameter
 * calls go through parameterFor(), which turns a name into an index. lateUpdate() advances the
 * playback and only marks the pose as stale; animatedPose() evaluates it on request. The check of
 * a whole world at the end asks the controller library directly and binds no animator.
 */
#include "platform/anim/animator.h"

#include <algorithm>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/checker.h"

namespace crown {

namespace {

const char* kindName(ParameterKind kind) {
    return kind == ParameterKind::Trigger ? "trigger" : "bool";
}

}  // namespace

void Animator::declare(ClassBuilder<Animator>& b) {
    b.field("controller", &Animator::controller).field("rig", &Animator::rig).field("speed", &Animator::speed);
}

void Animator::awake() {
    bind();
}

void Animator::bind() const {
    // An animator added in code gets its controller name after "when created": it binds on first use.
    if (bound || controller.empty()) return;
    // Set before the lookups, so a controller or rig that cannot be found is searched for and
    // logged once, not on each call; only rebind() tries again.
    bound = true;
    std::vector<LoadIssue> issues;
    auto found = AnimatorControllerLibrary::instance().find(world().assets().root(), controller, issues);
    if (!found) {
        std::string why = issues.empty() ? std::string("it cannot be read") : issues.front().text();
        Log::write("Animator on \"" + entity().name() + "\": controller \"" + controller + "\" is unusable (" + why +
                   "); it stays still");
        return;
    }
    running = AnimatorPlayback(std::move(found));
    if (rig.empty()) return;
    auto rigFound = RigLibrary::instance().find(rig);
    if (!rigFound) {
        Log::write("Animator on \"" + entity().name() + "\": no rig \"" + rig + "\"; it shows no pose");
        return;
    }
    std::vector<std::string> missing;
    // Needs `running` filled above: the pose matches its clips against the controller the playback
    // holds.
    pose = AnimatedPose(std::move(rigFound), running.controller(), &missing);
    if (missing.empty()) return;
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "\"" : ", \"") + m + "\"";
    Log::write("Animator on \"" + entity().name() + "\": rig \"" + rig + "\" has no clip " + names +
               "; those states show the bind pose");
}

// The flag must be cleared before bind(), which would otherwise return at once. Emptying
// `reported` lets a name the new controller lacks be logged again.
void Animator::rebind() {
    bound = false;
    running = AnimatorPlayback();
    pose = AnimatedPose();
    poseStale = false;
    reported.clear();
    bind();
}

void Animator::lateUpdate() {
    bind();
    running.update(world().time.deltaTime * speed);
    // Without a rig the flag stays false and nothing is evaluated. With one, the pose is computed
    // at most once per late tick, however often it is asked for.
    poseStale = !pose.empty();
}

const AnimatedPose& Animator::animatedPose() const {
    bind();
    if (poseStale) {
        pose.evaluate(running);
        poseStale = false;
    }
    return pose;
}

int Animator::parameterFor(std::string_view name, ParameterKind kind) const {
    bind();
    // A missing controller was reported when it was bound; every parameter of it would be unknown.
    if (!running.controller()) return -1;
    int index = running.parameterIndex(name);
    // An index of 0 or more that gets past this line belongs to a parameter of the other kind; -1
    // is an unknown name. The log text below differs accordingly.
    if (index >= 0 && running.parameterKind(index) == kind) return index;
    if (std::find(reported.begin(), reported.end(), name) != reported.end()) return -1;
    reported.emplace_back(name);
    std::string what = index < 0 ? "has no parameter \"" + std::string(name) + "\""
                                 : "parameter \"" + std::string(name) + "\" is a " +
                                       kindName(running.parameterKind(index)) + ", not a " + kindName(kind);
    Log::write("Animator on \"" + entity().name() + "\": controller \"" + controller + "\" " + what);
    return -1;
}

void Animator::setBool(std::string_view name, bool value) {
    int index = parameterFor(name, ParameterKind::Bool);
    if (index >= 0) running.setBool(index, value);
}

bool Animator::getBool(std::string_view name) const {
    int index = parameterFor(name, ParameterKind::Bool);
    // An unknown name, or the name of a trigger, reads as false.
    return index >= 0 && running.getBool(index);
}

void Animator::setTrigger(std::string_view name) {
    int index = parameterFor(name, ParameterKind::Trigger);
    if (index >= 0) running.setTrigger(index);
}

void Animator::resetTrigger(std::string_view name) {
    int index = parameterFor(name, ParameterKind::Trigger);
    if (index >= 0) running.resetTrigger(index);
}

bool Animator::hasController() const {
    bind();
    return running.controller() != nullptr;
}

int Animator::layerCount() const {
    bind();
    return running.layerCount();
}

AnimatorStateInfo Animator::currentStateInfo(int layer) const {
    bind();
    // Covers a missing controller too, since that has no layers.
    if (layer < 0 || layer >= running.layerCount()) return {};
    const AnimatorStateData& state = running.currentState(layer);
    return {state.name, running.normalizedTime(layer), state.length, state.loop};
}

const AnimatorPlayback& Animator::playback() const {
    bind();
    return running;
}

void checkAnimatorReferences(World& world, const std::string& file, std::vector<LoadIssue>& issues) {
    for (auto& e : world.allEntities()) {
        if (e->isDestroyed()) continue;
        for (auto& c : e->components()) {
            // Only the exact class passes, which is what makes the static_cast below valid.
            if (c->isDestroyed() || &c->componentClass() != &classOf<Animator>()) continue;
            auto* animator = static_cast<Animator*>(c.get());
            if (animator->controller.empty()) {
                issues.push_back({file, describeEntity(e.get()), "Animator", "controller", "names no controller"});
                continue;
            }
            std::vector<LoadIssue> found;
            // The library remembers what it has read, so animators that share a controller cost
            // one file read; each still gets its own issue.
            if (!AnimatorControllerLibrary::instance().find(world.assets().root(), animator->controller, found)) {
                std::string why = found.empty() ? std::string() : ": " + found.front().text();
                issues.push_back({file, describeEntity(e.get()), "Animator", "controller",
                                  "controller \"" + animator->controller + "\" is unusable" + why});
            }
        }
    }
}

}  // namespace crown
