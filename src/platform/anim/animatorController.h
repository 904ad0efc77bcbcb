#pragma once
// An animation controller as data: named bool parameters and triggers, and per layer the states (each with its
// animation, length and looping) and the transitions between them. Read from assets/animators/<name>.json; shared,
// never changed once read. AnimatorPlayback runs one copy of it.
//
// File format:
//   {
//     "parameters": [{"name": "Attacking", "type": "bool", "default": false}, {"name": "Die", "type": "trigger"}],
//     "layers": [{
//       "name": "Base", "defaultState": "Run",
//       "states": [{"name": "Run", "animation": "run", "length": 0.8, "loop": true,
//                   "transitions": [{"to": "Attack", "conditions": [{"parameter": "Attacking", "equals": true}],
//                                    "duration": 0.1}]},
//                  {"name": "Attack", "animation": "attack", "length": 1.0, "loop": true, "transitions": [...]},
//                  {"name": "Die", "animation": "die", "length": 1.5, "loop": false}],
//       "anyState": [{"to": "Die", "conditions": [{"parameter": "Die"}]}]
//     }]
//   }
// A bool condition needs "equals"; a trigger condition is met while the trigger is set and takes no "equals".
// "exitTime" (optional) is a normalised time the state must have reached; a state transition needs conditions,
// an exit time or both; an any-state transition needs conditions. "duration" (seconds, default 0) is the
// cross-fade from the old state's pose. "animation" names the rig's clip the state plays and defaults to the
// state's name (the key is not "clip": the assets use that word for sounds). "loop" defaults to true.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/assets.h"

namespace crown {

enum class ParameterKind : uint8_t { Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParameterKind kind = ParameterKind::Bool;
    bool defaultValue = false;
};

struct TransitionCondition {
    int parameter = -1;  // index into the controller's parameters
    bool equals = true;  // bools only; a trigger condition holds while the trigger is set
};

struct AnimatorTransition {
    int to = -1;  // state index in the same layer
    std::vector<TransitionCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;  // normalised time of the state being left
    float duration = 0;  // seconds of cross-fade
};

struct AnimatorStateData {
    std::string name;
    std::string clip;
    float length = 1;  // seconds; always above zero
    bool loop = true;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorStateData> states;
    std::vector<AnimatorTransition> anyState;          // tried before the current state's own
    int stateIndex(std::string_view stateName) const;  // -1 when unknown
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;                         // at least one
    int parameterIndex(std::string_view parameterName) const;  // -1 when unknown
};

// Parses a controller text; null when it is unusable, with every problem (file, field path, reason) in `issues`.
std::shared_ptr<const AnimatorController> parseAnimatorController(const std::string& text, const std::string& name,
                                                                  const std::string& fileLabel,
                                                                  std::vector<LoadIssue>& issues);
std::shared_ptr<const AnimatorController> loadAnimatorControllerFile(const std::string& path, const std::string& name,
                                                                     std::vector<LoadIssue>& issues);

// assets/animators/<name>.json of an assets folder.
std::string animatorControllerPath(const std::string& assetsRoot, std::string_view name);

// Controllers read once per file and shared by every animator that names them.
class AnimatorControllerLibrary {
public:
    static AnimatorControllerLibrary& instance();
    // Null when missing or broken; the problems go to `issues` on every call.
    std::shared_ptr<const AnimatorController> find(const std::string& assetsRoot, std::string_view name,
                                                   std::vector<LoadIssue>& issues);
    // Forgets every file read (tests that rewrite controller files).
    void clear();

private:
    struct Entry {
        std::string path;
        std::shared_ptr<const AnimatorController> controller;
        std::vector<LoadIssue> issues;
    };
    std::vector<Entry> entries;
};

// Checks every controller file of assets/animators/: each parses and names existing states and parameters.
// Returns the number of files checked.
int checkAnimatorControllers(const std::string& assetsRoot, std::vector<LoadIssue>& issues);

}  // namespace crown
