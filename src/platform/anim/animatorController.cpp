/*
 * Reads animator controllers from JSON into checked data and keeps them for reuse.
 * AnimatorControllerLibrary::find() vets the name, then answers from its entries or loads the
 * file. ControllerReader walks the parsed document from parameters to states to transitions,
 * because transitions refer to the other two by name and store them as indices. Problems are added
 * to the caller's issue list, and a document with even one problem gives no controller.
 * checkAnimatorControllers() runs the same loading over a whole folder without touching the
 * library.
 */
#include "platform/anim/animatorController.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace crown {

bool readTextFile(const std::string& path, std::string& text, std::vector<LoadIssue>& issues);
bool parseJsonText(const std::string& text, const std::string& label, json& out, std::vector<LoadIssue>& issues);
std::vector<fs::path> jsonEntries(const fs::path& base, bool recursive);

namespace {

// A controller file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t maxControllerBytes = 1 << 20;

// Reading carries on after a problem, so one pass reports as many as it can. What has been filled
// in by then may be incomplete, and parseAnimatorController() drops it when read() returns false.
class ControllerReader {
public:
    ControllerReader(std::string file, std::vector<LoadIssue>& issues) : file(std::move(file)), issues(issues) {}

    bool read(const json& doc, AnimatorController& out) {
        if (!doc.is_object()) return fail("", "a controller is an object with \"parameters\" and \"layers\"");
        for (auto& [key, value] : doc.items())
            if (key != "parameters" && key != "layers") fail(key, "unknown key");
        // Parameters come before layers: the conditions inside the layers look their names up in
        // `out.parameters`.
        if (doc.contains("parameters")) readParameters(doc["parameters"], out);
        if (!doc.contains("layers") || !doc["layers"].is_array() || doc["layers"].empty())
            fail("layers", "needs a list of at least one layer");
        else
            readLayers(doc["layers"], out);
        return ok;
    }

private:
    std::string file;
    std::vector<LoadIssue>& issues;
    bool ok = true;

    // The result is false in every case, so a caller can report and give up in one statement,
    // `return fail(...)`, or clear its own flag with `good = fail(...)`.
    bool fail(const std::string& field, const std::string& reason) {
        issues.push_back({file, "", "", field, reason});
        ok = false;
        return false;
    }

    // Builds the place named in an issue: at("layers[0].states", 2) gives "layers[0].states[2]".
    static std::string at(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

    // Like the two readers below, leaves `out` as it was on failure, so a default set by the
    // caller survives.
    bool readText(const json& j, const std::string& field, std::string& out) {
        if (!j.is_string() || j.get_ref<const std::string&>().empty()) return fail(field, "must be a non-empty text");
        out = j.get<std::string>();
        return true;
    }

    enum class Sign { positive, notNegative };

    bool readFloat(const json& j, const std::string& field, float& out, Sign sign) {
        if (!j.is_number()) return fail(field, "must be a number");
        double d = j.get<double>();
        // The range is tested on the double, before the narrowing: 1e39 is a fine double but is
        // beyond the largest float, about 3.4e38, and converting it would be undefined.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return fail(field, "is not a usable number");
        if (sign == Sign::positive && d <= 0) return fail(field, "must be above 0");
        if (sign == Sign::notNegative && d < 0) return fail(field, "must be at least 0");
        out = static_cast<float>(d);
        return true;
    }

    bool readBool(const json& j, const std::string& field, bool& out) {
        if (!j.is_boolean()) return fail(field, "must be true or false");
        out = j.get<bool>();
        return true;
    }

    void readParameters(const json& list, AnimatorController& out) {
        if (!list.is_array()) {
            fail("parameters", "must be a list");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const json& p = list[i];
            std::string path = at("parameters", i);
            if (!p.is_object()) {
                fail(path, "a parameter is {\"name\", \"type\"}");
                continue;
            }
            AnimatorParameter param;
            for (auto& [key, value] : p.items()) {
                if (key == "name") {
                    readText(value, path + ".name", param.name);
                } else if (key == "type") {
                    // A value that is not a text compares unequal to both words, so a number or
                    // null ends in the same failure without a type check.
                    if (value == "bool")
                        param.kind = ParameterKind::Bool;
                    else if (value == "trigger")
                        param.kind = ParameterKind::Trigger;
                    else
                        fail(path + ".type", "must be \"bool\" or \"trigger\"");
                } else if (key == "default") {
                    readBool(value, path + ".default", param.defaultValue);
                } else {
                    fail(path + "." + key, "unknown key");
                }
            }
            if (!p.contains("name")) fail(path + ".name", "is missing");
            if (!p.contains("type")) fail(path + ".type", "is missing");
            // Tested after the loop because the JSON object hands out its keys in sorted order:
            // "default" comes before "type", so the kind is not known yet when the default is
            // read.
            if (param.kind == ParameterKind::Trigger && p.contains("default"))
                fail(path + ".default", "a trigger starts unset and takes no default");
            // A missing or unusable name has been reported above; without one the parameter cannot
            // be looked up, so it is left out.
            if (param.name.empty()) continue;
            if (out.parameterIndex(param.name) >= 0) {
                fail(path + ".name", "parameter \"" + param.name + "\" is declared twice");
                continue;
            }
            out.parameters.push_back(std::move(param));
        }
    }

    void readLayers(const json& list, AnimatorController& out) {
        std::set<std::string> layerNames;
        for (size_t i = 0; i < list.size(); ++i) {
            const json& l = list[i];
            std::string path = at("layers", i);
            if (!l.is_object()) {
                fail(path, "a layer is {\"name\", \"defaultState\", \"states\"}");
                continue;
            }
            AnimatorLayer layer;
            // Used when the file gives no name, and kept when the name given is unusable. Only
            // names written in the file take part in the duplicate check below.
            layer.name = "Layer " + std::to_string(i);
            for (auto& [key, value] : l.items())
                if (key != "name" && key != "defaultState" && key != "states" && key != "anyState")
                    fail(path + "." + key, "unknown key");
            // The order of the tests matters: the name is entered in the set only after readText()
            // has accepted it, so a bad name is reported once and not as a duplicate as well.
            if (l.contains("name") && readText(l["name"], path + ".name", layer.name) &&
                !layerNames.insert(layer.name).second)
                fail(path + ".name", "layer \"" + layer.name + "\" is declared twice");
            readStateList(l, path, layer);
            // Transitions name states by name, so every state is known before any transition is read.
            if (l.contains("states") && l["states"].is_array())
                for (size_t s = 0; s < l["states"].size() && s < layer.states.size(); ++s) {
                    const json& sj = l["states"][s];
                    if (sj.is_object() && sj.contains("transitions"))
                        readTransitions(sj["transitions"], at(path + ".states", s) + ".transitions", out, layer,
                                        layer.states[s].transitions, false);
                }
            if (l.contains("anyState"))
                readTransitions(l["anyState"], path + ".anyState", out, layer, layer.anyState, true);
            if (!l.contains("defaultState")) {
                fail(path + ".defaultState", "is missing");
            } else {
                std::string name;
                if (readText(l["defaultState"], path + ".defaultState", name)) {
                    // The file names the default state, the layer stores its index. With states
                    // "Idle" and "Run", a default of "Run" becomes 1.
                    layer.defaultState = layer.stateIndex(name);
                    if (layer.defaultState < 0) {
                        fail(path + ".defaultState", "names no state of this layer: \"" + name + "\"");
                        // The document is already refused at this point; the 0 only keeps -1 from
                        // being stored as an index.
                        layer.defaultState = 0;
                    }
                }
            }
            out.layers.push_back(std::move(layer));
        }
    }

    // Reads the states without their transitions, which readLayers() takes up once the whole list
    // is known. The key "transitions" is therefore let through here without a look at its value.
    void readStateList(const json& l, const std::string& path, AnimatorLayer& layer) {
        if (!l.contains("states") || !l["states"].is_array() || l["states"].empty()) {
            fail(path + ".states", "needs a list of at least one state");
            return;
        }
        const json& list = l["states"];
        for (size_t s = 0; s < list.size(); ++s) {
            const json& sj = list[s];
            std::string spath = at(path + ".states", s);
            AnimatorStateData state;
            if (!sj.is_object()) {
                fail(spath, "a state is {\"name\", \"length\", ...}");
                layer.states.push_back(std::move(state));  // keeps the indices of the later states
                continue;
            }
            for (auto& [key, value] : sj.items()) {
                if (key == "name")
                    readText(value, spath + ".name", state.name);
                else if (key == "animation")
                    readText(value, spath + ".animation", state.clip);
                else if (key == "length")
                    readFloat(value, spath + ".length", state.length, Sign::positive);
                else if (key == "loop")
                    readBool(value, spath + ".loop", state.loop);
                else if (key != "transitions")
                    fail(spath + "." + key, "unknown key");
            }
            if (!sj.contains("name")) fail(spath + ".name", "is missing");
            if (!sj.contains("length")) fail(spath + ".length", "is missing");
            // Looked up before the state is added, or it would find itself. A duplicate is
            // reported but still added, to keep the later indices in step with the file.
            if (!state.name.empty() && layer.stateIndex(state.name) >= 0)
                fail(spath + ".name", "state \"" + state.name + "\" is declared twice in this layer");
            // A state that names no animation plays the clip called like itself: {"name": "Run",
            // "length": 0.5} asks the rig for "Run".
            if (state.clip.empty()) state.clip = state.name;
            layer.states.push_back(std::move(state));
        }
    }

    // `out` is a list inside `layer` itself. That works because only this list grows here; the
    // states, which the lookups by name go through, are not changed. `anyState` selects the
    // stricter rule for the list that belongs to no single state.
    void readTransitions(const json& list, const std::string& path, const AnimatorController& controller,
                         const AnimatorLayer& layer, std::vector<AnimatorTransition>& out, bool anyState) {
        if (!list.is_array()) {
            fail(path, "must be a list of transitions");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const json& tj = list[i];
            std::string tpath = at(path, i);
            if (!tj.is_object()) {
                fail(tpath, "a transition is {\"to\", \"conditions\", \"exitTime\", \"duration\"}");
                continue;
            }
            AnimatorTransition t;
            // Tracks this transition alone: a bad one is left out, and the loop goes on to report
            // problems in the next.
            bool good = true;
            for (auto& [key, value] : tj.items()) {
                if (key == "to") {
                    std::string name;
                    if (!readText(value, tpath + ".to", name)) {
                        good = false;
                    } else if ((t.to = layer.stateIndex(name)) < 0) {
                        good = fail(tpath + ".to", "names no state of this layer: \"" + name + "\"");
                    }
                } else if (key == "exitTime") {
                    // Set whether or not the number can be read, so a bad exit time is not
                    // followed by a second complaint that there is none.
                    t.hasExitTime = true;
                    // The reader stands on the right of &=, so it runs even when `good` is already
                    // false, and each key gets its own report.
                    good &= readFloat(value, tpath + ".exitTime", t.exitTime, Sign::notNegative);
                } else if (key == "duration") {
                    good &= readFloat(value, tpath + ".duration", t.duration, Sign::notNegative);
                } else if (key == "conditions") {
                    good &= readConditions(value, tpath + ".conditions", controller, t);
                } else {
                    good = fail(tpath + "." + key, "unknown key");
                }
            }
            if (!tj.contains("to")) good = fail(tpath + ".to", "is missing");
            // `good` is part of the test because conditions that failed to read also leave the
            // list empty, and that has been reported. An exit time does not replace a condition
            // here, while for a state's own transition below either one is enough.
            if (anyState && t.conditions.empty() && good)
                good =
                    fail(tpath + ".conditions", "an any-state transition needs a condition, or it fires every frame");
            if (!anyState && t.conditions.empty() && !t.hasExitTime && good)
                good = fail(tpath, "needs conditions or an exit time, or it fires every frame");
            if (good) out.push_back(std::move(t));
        }
    }

    // Appends to `t.conditions` and returns false if any entry had a problem. An empty list
    // passes; whether a transition may go without conditions is decided by readTransitions().
    bool readConditions(const json& list, const std::string& path, const AnimatorController& controller,
                        AnimatorTransition& t) {
        if (!list.is_array()) return fail(path, "must be a list of conditions");
        bool good = true;
        for (size_t i = 0; i < list.size(); ++i) {
            const json& cj = list[i];
            std::string cpath = at(path, i);
            if (!cj.is_object() || !cj.contains("parameter")) {
                good = fail(cpath, "a condition is {\"parameter\", \"equals\"} or {\"parameter\"} for a trigger");
                continue;
            }
            for (auto& [key, value] : cj.items())
                if (key != "parameter" && key != "equals") good = fail(cpath + "." + key, "unknown key");
            std::string name;
            if (!readText(cj["parameter"], cpath + ".parameter", name)) {
                good = false;
                continue;
            }
            TransitionCondition c;
            // Resolved to an index here, so the stored condition carries no text. This is the
            // lookup that needs the parameters read first.
            c.parameter = controller.parameterIndex(name);
            if (c.parameter < 0) {
                good = fail(cpath + ".parameter", "names no parameter of this controller: \"" + name + "\"");
                continue;
            }
            const AnimatorParameter& p = controller.parameters[static_cast<size_t>(c.parameter)];
            // The kind decides the form: a trigger must not carry "equals" and keeps the default
            // of `c.equals`, while a bool must state the value it waits for.
            if (p.kind == ParameterKind::Trigger) {
                if (cj.contains("equals")) good = fail(cpath + ".equals", "\"" + name + "\" is a trigger: no value");
            } else if (!cj.contains("equals")) {
                good = fail(cpath + ".equals", "\"" + name + "\" is a bool: say true or false");
            } else {
                good &= readBool(cj["equals"], cpath + ".equals", c.equals);
            }
            t.conditions.push_back(c);
        }
        return good;
    }
};

}  // namespace

// Returns the first match, compared exactly and with case, or -1. It also serves during reading,
// when the list holds only the states added so far.
int AnimatorLayer::stateIndex(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::parameterIndex(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AnimatorController> parseAnimatorController(const std::string& text, const std::string& name,
                                                                  const std::string& fileLabel,
                                                                  std::vector<LoadIssue>& issues) {
    json doc;
    if (!parseJsonText(text, fileLabel, doc, issues)) return nullptr;
    auto controller = std::make_shared<AnimatorController>();
    controller->name = name;
    ControllerReader reader(fileLabel, issues);
    // A controller with problems is released here, so callers get either a complete one or null
    // with the reasons in `issues`.
    if (!reader.read(doc, *controller)) return nullptr;
    return controller;
}

std::shared_ptr<const AnimatorController> loadAnimatorControllerFile(const std::string& path, const std::string& name,
                                                                     std::vector<LoadIssue>& issues) {
    std::error_code ec;
    // The overloads that take an error code are used throughout, so a file system error does not
    // throw and the caller gets null and an issue instead.
    if (!fs::exists(path, ec)) {
        issues.push_back({path, "", "", "", "animator controller \"" + name + "\" does not exist"});
        return nullptr;
    }
    // Tested before the file is read, so an oversized one is never loaded into memory. The limit
    // is 1 << 20 = 1048576 bytes, and a file of exactly that size still passes.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > maxControllerBytes) {
        issues.push_back({path, "", "", "", "is too large for an animator controller"});
        return nullptr;
    }
    std::string text;
    if (!readTextFile(path, text, issues)) return nullptr;
    return parseAnimatorController(text, name, path, issues);
}

// Joins without checking: "assets" and "soldier" give "assets/animators/soldier.json". The test
// for plain names is in AnimatorControllerLibrary::find().
std::string animatorControllerPath(const std::string& assetsRoot, std::string_view name) {
    return assetsRoot + "/animators/" + std::string(name) + ".json";
}

AnimatorControllerLibrary& AnimatorControllerLibrary::instance() {
    static AnimatorControllerLibrary library;
    return library;
}

// Results are kept by path, failures included: a broken or missing file is read once, and its
// issues are handed out again on each later call. An edited file is therefore seen only after
// clear().
std::shared_ptr<const AnimatorController> AnimatorControllerLibrary::find(const std::string& assetsRoot,
                                                                          std::string_view name,
                                                                          std::vector<LoadIssue>& issues) {
    // Names are plain file names: nothing may climb out of the animators folder.
    bool plain = !name.empty() && name != "." && name != "..";
    // Refuses control characters, DEL and both kinds of slash, so "../x" fails at its slash. The
    // loop variable is unsigned because bytes from 0x80 up, as in UTF-8 names, could be negative
    // as a plain char and would then fail the first comparison.
    for (unsigned char ch : name) plain &= ch >= 0x20 && ch != 0x7f && ch != '/' && ch != '\\';
    if (!plain) {
        issues.push_back(
            {"", "", "", "", "animator controller name \"" + std::string(name) + "\" is not a plain name"});
        // A refused name gets no entry, so the list holds only paths that were really tried.
        return nullptr;
    }
    std::string path = animatorControllerPath(assetsRoot, name);
    for (const Entry& e : entries)
        if (e.path == path) {
            issues.insert(issues.end(), e.issues.begin(), e.issues.end());
            return e.controller;
        }
    Entry entry;
    entry.path = path;
    // The issues go into the entry first and are copied out after, so that they can be repeated
    // without another read.
    entry.controller = loadAnimatorControllerFile(path, std::string(name), entry.issues);
    issues.insert(issues.end(), entry.issues.begin(), entry.issues.end());
    entries.push_back(std::move(entry));
    return entries.back().controller;
}

// Controllers already handed out stay alive through their shared pointers; only the next find()
// reads from disk again.
void AnimatorControllerLibrary::clear() {
    entries.clear();
}

// Loads each file directly, so the result reflects the disk and not what the library remembers.
// The controllers are thrown away; only the issues matter. The count includes files that failed,
// so success has to be judged by `issues`.
int checkAnimatorControllers(const std::string& assetsRoot, std::vector<LoadIssue>& issues) {
    int checked = 0;
    for (const fs::path& path : jsonEntries(fs::path(assetsRoot) / "animators", false)) {
        // The stem serves as the name, as in find(): "soldier.json" is checked as "soldier".
        loadAnimatorControllerFile(path.string(), path.stem().string(), issues);
        ++checked;
    }
    return checked;
}

}  // namespace crown
