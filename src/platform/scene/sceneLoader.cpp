/*
 * Turns the JSON of scenes and templates into entities and components of a World, reporting
 * problems as LoadIssue entries and carrying on where it can instead of stopping at the first. A
 * load has two passes over one Context: buildEntity and its helpers create entities and components
 * and queue field values and parent links, then finish links parents, writes the values through
 * applyValue and wakes the new components. The split lets a reference name an entity written
 * further down. Queued entries point into the parsed JSON and the file label, so both must outlive
 * the Context. Ids live in a Scope for the file and one for each template instance.
 */
#include "platform/scene/sceneLoader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/os/regularFile.h"

using nlohmann::json;

namespace crown {

bool parseMaterialJson(const json& j, Material& m, std::string& reason);

// A scene that has been read and parsed once and can be instantiated later without touching the
// disk. The path stays with it because issues found during a later instantiation still name the
// file.
struct ParsedScene {
    std::string path;
    json doc;
};

namespace {

// Nesting beyond this is a broken file, not a level.
constexpr int maxDepth = 64;
// Brackets nested deeper than this are refused before parsing: copying, comparing and printing a JSON value
// recurse once per level.
constexpr int maxJsonDepth = 256;
// Templates inside templates multiply; a load that grows past this many entities is a broken file, not a level.
constexpr size_t maxEntitiesPerLoad = 50000;

// The ids of one file or one template instance; "a/b" reaches id b inside the instance with id a. Ids are views
// of the texts in the parsed file, which outlives the load. A template's few ids are looked through in a list;
// past a few dozen (a scene) they are indexed as well.
struct Scope {
    // Kept in the order ids were added; find takes the first match, and the index agrees because
    // emplace does not replace an existing key.
    std::vector<std::pair<std::string_view, Entity*>> ids;
    // Stays empty until the list reaches listedIds, and find uses that emptiness to choose between
    // list and index. From then on add must fill both.
    std::unordered_map<std::string_view, Entity*> index;
    // Keyed by the id of the instance. The keys are owned texts, unlike the views in ids, and
    // std::less<> lets them be looked up by string_view without building a string.
    std::map<std::string, Scope*, std::less<>> instances;

    // With 31 ids find still walks the list; adding the 32nd copies the whole list into the index,
    // and the 33rd goes into both directly.
    static constexpr size_t listedIds = 32;

    Entity* find(std::string_view id) const {
        if (!index.empty()) {
            auto it = index.find(id);
            return it == index.end() ? nullptr : it->second;
        }
        for (auto& [key, e] : ids)
            if (key == id) return e;
        return nullptr;
    }
    // Instances are asked too because buildFromTemplate registers the instance before its extra
    // children are built, while the entity itself is added to ids after that. A child reusing the
    // instance's id is therefore still seen as a duplicate.
    bool has(std::string_view id) const { return find(id) || instances.count(id); }
    void add(std::string_view id, Entity* e) {
        ids.emplace_back(id, e);
        if (ids.size() == listedIds)
            for (auto& [key, entity] : ids) index.emplace(key, entity);
        else if (ids.size() > listedIds)
            index.emplace(id, e);
    }
    void clear() {
        ids.clear();
        index.clear();
        instances.clear();
    }

    // Walks one instance per slash: "a/b/c" goes to instance a, then to instance b inside it, and
    // finds c there. A plain id stays in this scope. An unknown step gives null, which the callers
    // report as a dangling reference.
    Entity* resolve(std::string_view path) const {
        size_t slash = path.find('/');
        if (slash == std::string_view::npos) return find(path);
        auto it = instances.find(path.substr(0, slash));
        return it == instances.end() ? nullptr : it->second->resolve(path.substr(slash + 1));
    }
};

// Where a value came from, for messages. Views of texts that outlive the load: the file's path, the parsed
// file's own texts, or labels the load keeps.
struct Where {
    std::string_view file;
    std::string_view entity;
    std::string_view component;
};

// One field value waiting for finish. The value points into the parsed JSON, and the scope is that
// of the text the value was written in, which decides what its entity ids mean.
struct Assignment {
    Component* component;
    const FieldInfo* field;
    const json* value;
    Scope* scope;
    Where where;
};

// A "parent" key of an entity without an enclosing one, kept until finish because the named parent
// may be built later.
struct ParentLink {
    Entity* child;
    std::string_view parentId;
    Scope* scope;
    Where where;
};

// The lists of a load. A spawn takes the lists a finished load left behind, so that spawning a template again
// and again does not allocate them anew; a spawn inside a spawn makes its own.
struct LoadLists {
    // Held by pointer so that a Scope keeps its address when this vector grows: assignments,
    // parent links and the instances of other scopes hold raw Scope pointers.
    std::vector<std::unique_ptr<Scope>> scopes;  // the first `scopesUsed` are this load's
    size_t scopesUsed = 0;
    // Order matters: a template's own values are queued before those of the instance and its
    // overrides, so a later write to the same field wins.
    std::vector<Assignment> assignments;
    // Components made by this load, in the order finish wakes them.
    std::vector<Component*> created;
    // Names of the templates being built right now, outermost first; used to recognise a template
    // that contains itself.
    std::vector<std::string_view> templateStack;
    std::vector<ParentLink> parentLinks;
    // A deque, because string_views into its elements must stay valid while more labels are added;
    // a vector would move short texts to new addresses as it grows.
    std::deque<std::string> labels;

    // Empties the lists but keeps the vectors' memory and the Scope objects for reuse. Just the
    // first scopesUsed scopes need clearing, as the ones behind them were not touched.
    void clear() {
        for (size_t i = 0; i < scopesUsed; ++i) scopes[i]->clear();
        scopesUsed = 0;
        assignments.clear();
        created.clear();
        templateStack.clear();
        parentLinks.clear();
        labels.clear();
    }
};

// A single set of lists shared by successive loads. No lock guards it, so two threads must not
// load at the same time.
LoadLists& spareLists() {
    static LoadLists spare;
    return spare;
}

// The state of one load. It borrows the spare lists while it lives and hands them back on
// destruction, so it must not be copied.
struct Context : LoadLists {
    Context(World& w, std::vector<LoadIssue>& found) : world(w), issues(found) {
        static_cast<LoadLists&>(*this) = std::move(spareLists());
        // Resets the spare to a known empty state. A load started while this one runs, for example
        // by a component that spawns as it wakes, then begins with lists of its own.
        spareLists() = LoadLists{};
    }
    ~Context() {
        // Clearing comes before the hand-back so that no pointer into this load's JSON survives in
        // the spare lists.
        clear();
        // The lists with the most room are kept for the next load.
        if (assignments.capacity() >= spareLists().assignments.capacity()) spareLists() = std::move(*this);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    World& world;
    std::vector<LoadIssue>& issues;
    // Counts calls of buildEntity that reach the budget check, not entities created. An instance
    // counts once for its own description and once for the template's root, so an instance of a
    // three-entity template adds 4.
    size_t entitiesBuilt = 0;
    // Once set, buildEntity returns at once, so the budget problem is reported a single time while
    // the recursion unwinds.
    bool overBudget = false;

    // Copies the views into strings, since issues are read after the load's JSON and labels are
    // gone.
    void issue(const Where& w, std::string field, std::string reason) {
        issues.push_back({std::string(w.file), std::string(w.entity), std::string(w.component), std::move(field),
                          std::move(reason)});
    }
    // Hands out a Scope left by an earlier load if there is one, else makes a new one. The
    // reference stays valid until the Context ends.
    Scope& newScope() {
        if (scopesUsed == scopes.size()) scopes.push_back(std::make_unique<Scope>());
        return *scopes[scopesUsed++];
    }
    // A label that messages may name, kept for the length of the load.
    std::string_view keep(std::string text) { return labels.emplace_back(std::move(text)); }
};

// An entity's label in messages: its id or name, else its place in the list it came from ("entities[2]",
// "root/children[1]"); the place is only written out when it is needed.
std::string_view entityLabel(Context& ctx, const json& desc, std::string_view owner, int index) {
    // Tries "id" before "name", and an empty text counts as missing. The returned view points into
    // the parsed JSON, so nothing has to be kept for it.
    if (desc.is_object()) {
        for (const char* key : {"id", "name"})
            if (auto it = desc.find(key);
                it != desc.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                return it->get_ref<const std::string&>();
    }
    // A negative index means the entity is not in a list, as with a template's root, whose callers
    // pass "root" as the owner. Otherwise index 2 without an owner gives "entities[2]", and index
    // 1 under "root" gives "root/children[1]".
    if (index < 0) return owner;
    std::string text = owner.empty() ? std::string("entities[") : std::string(owner) + "/children[";
    return ctx.keep(text + std::to_string(index) + "]");
}

// Parse errors quote the bytes they stopped at, which may be anything; keep the message printable.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: as a signed char, a byte such as 0xC3 would be negative and print
    // as more than two hex digits. Here it becomes the four characters \xC3.
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch < 0x7f) {
            out += static_cast<char>(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        }
    }
    return out;
}

// Keeps a wrong kind of value apart from a number too large, because the two are reported with
// different messages.
enum class NumberRead { ok, notNumber, outOfRange };

// Leaves `out` untouched unless the result is ok, which lets writeFloat pass the field itself. The
// range is checked on the double first, since converting a double beyond the float range is
// undefined; 1e39 is refused, as the largest float is about 3.4e38.
NumberRead readFloat(const json& j, float& out) {
    if (!j.is_number()) return NumberRead::notNumber;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return NumberRead::outOfRange;
    out = static_cast<float>(d);
    return NumberRead::ok;
}

constexpr const char* floatRangeReason = "number out of range for a 32-bit float";

// Reads [a, b, ...] with between minCount and maxCount numbers; `problem` says what is wrong otherwise.
bool readFloats(const json& j, float* out, size_t minCount, size_t maxCount, const char* shape, std::string& problem) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        problem = std::string("type mismatch: expected ") + shape + ", got " +
                  (j.is_array() ? "a list of " + std::to_string(j.size()) : std::string(j.type_name()));
        return false;
    }
    // Numbers read before a bad one are already in `out`, so callers pass a local array and copy
    // it on success. Entries beyond the list's length keep what the caller put there.
    for (size_t i = 0; i < j.size(); ++i) {
        switch (readFloat(j[i], out[i])) {
            case NumberRead::ok:
                break;
            case NumberRead::notNumber:
                problem = std::string("type mismatch: expected ") + shape + " numbers, got " + j[i].type_name();
                return false;
            case NumberRead::outOfRange:
                problem = floatRangeReason;
                return false;
        }
    }
    return true;
}

// Changes `v` on success only; on failure `problem` holds the reason and the caller decides where
// to report it.
bool readVec3(const json& j, Vec3& v, const char* shape, std::string& problem) {
    float f[3];
    if (!readFloats(j, f, 3, 3, shape, problem)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

// The whole text must be one int: "12" fits, while "12x" stops early, "+5" and " 5" do not start
// as from_chars demands, and a value beyond int sets an error.
bool wholeNumber(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool finiteDecimal(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    float value = std::strtof(text.c_str(), &end);
    // Three conditions together: the text was read to its end, it did not over- or underflow (1e50
    // does), and it is not a spelled-out "inf" or "nan", which strtof accepts.
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

// ---- Field values ---------------------------------------------------------------------------------------

bool applyValue(Context& ctx, const FieldInfo& f, void* at, const json& v, Scope& scope, const Where& w,
                const std::string& fieldLabel);

// One value of a file going into one field: where it goes, what the file says and where a problem is reported.
struct FieldWrite {
    // The members are references to the caller's objects, so a FieldWrite must not outlive the
    // applyValue call that builds it.
    Context& ctx;
    const FieldInfo& f;
    void* at;
    const json& v;
    Scope& scope;
    const Where& w;
    const std::string& label;

    template <class T>
    T& target() const {
        // An unchecked cast: T must be the type stored for f.type. The switch in applyValue keeps
        // the two in step by choosing the writer from that type.
        return *static_cast<T*>(at);
    }
    // Reports a problem with this field; false, so that a writer can return it.
    bool fail(std::string reason) const {
        ctx.issue(w, label, std::move(reason));
        return false;
    }
    // Names the field's type, what was expected and what the file holds, and returns false like
    // fail.
    bool mismatch(const char* expected) const {
        // Numbers are quoted as written; anything else by its kind, as a whole object or list would not fit a line.
        std::string got = v.is_number() ? v.dump() : std::string(v.type_name());
        return fail(std::string("type mismatch: ") + fieldTypeName(f.type) + " field expects " + expected + ", got " +
                    got);
    }
    // [a, b, ...] with between minCount and maxCount numbers.
    bool readNumbers(float* out, size_t minCount, size_t maxCount, const char* shape) const {
        std::string problem;
        return readFloats(v, out, minCount, maxCount, shape, problem) || fail(problem);
    }
};

bool writeBool(const FieldWrite& x) {
    if (!x.v.is_boolean()) return x.mismatch("true or false");
    x.target<bool>() = x.v.get<bool>();
    return true;
}

// Accepts a float literal if it is whole: 3.0 is stored as 3, 2.5 is a mismatch, and 3e9 is out of
// range. The field changes after the checks have passed.
bool writeInt(const FieldWrite& x) {
    constexpr const char* intRangeReason = "number out of range for a 32-bit integer";
    const json& v = x.v;
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The range is tested before the cast, because converting a double outside the int range
        // is undefined.
        if (!std::isfinite(d) || std::fabs(d) >= 2147483648.0) return x.fail(intRangeReason);
        if (std::floor(d) != d) return x.mismatch("a whole number");
        x.target<int32_t>() = static_cast<int32_t>(d);
        return true;
    }
    if (!v.is_number_integer()) return x.mismatch("a whole number");
    // The JSON library stores non-negative integers as unsigned, so these are compared as
    // uint64_t. Read as int64_t, 18446744073709551615 would become -1 and pass the range check.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                               : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                  v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
        return x.fail(intRangeReason);
    x.target<int32_t>() = static_cast<int32_t>(v.get<int64_t>());
    return true;
}

// The field keeps its old value on both failures, because readFloat writes on success only.
bool writeFloat(const FieldWrite& x) {
    switch (readFloat(x.v, x.target<float>())) {
        case NumberRead::ok:
            return true;
        case NumberRead::notNumber:
            return x.mismatch("a number");
        case NumberRead::outOfRange:
            return x.fail(floatRangeReason);
    }
    return false;
}

bool writeText(const FieldWrite& x) {
    if (!x.v.is_string()) return x.mismatch("a text");
    x.target<std::string>() = x.v.get<std::string>();
    return true;
}

bool writeVec2(const FieldWrite& x) {
    float c[2];
    if (!x.readNumbers(c, 2, 2, "[x, y]")) return false;
    x.target<Vec2>() = {c[0], c[1]};
    return true;
}

bool writeVec3(const FieldWrite& x) {
    float c[3];
    if (!x.readNumbers(c, 3, 3, "[x, y, z]")) return false;
    x.target<Vec3>() = {c[0], c[1], c[2]};
    return true;
}

bool writeColor(const FieldWrite& x) {
    // Alpha is preset to 1, so [1, 0, 0] gives an opaque red; a fourth number replaces it.
    float c[4] = {0, 0, 0, 1};
    if (!x.readNumbers(c, 3, 4, "[r, g, b, a]")) return false;
    x.target<Color>() = {c[0], c[1], c[2], c[3]};
    return true;
}

// An enum is written by name or by its number.
bool writeEnum(const FieldWrite& x) {
    const json& v = x.v;
    const std::vector<std::string>& enumNames = x.f.enumNames;
    // Stays negative until a known name or a number within enumNames is found, so an unknown name
    // and a number out of range share one error below. With three names, 2 is accepted and 3 is
    // not.
    int value = -1;
    if (v.is_string()) {
        value = x.f.enumValue(v.get<std::string>());
    } else if (v.is_number_unsigned()) {
        uint64_t n = v.get<uint64_t>();
        if (n < enumNames.size()) value = static_cast<int>(n);
    } else if (v.is_number_integer()) {
        int64_t n = v.get<int64_t>();
        if (n >= 0 && static_cast<uint64_t>(n) < enumNames.size()) value = static_cast<int>(n);
    } else {
        return x.mismatch("a name");
    }
    if (value < 0) {
        std::string names;
        for (auto& n : enumNames) names += (names.empty() ? "" : ", ") + n;
        // Dumping with the replace handler keeps invalid UTF-8 in the text from throwing while the
        // message is being built.
        return x.fail("unknown value " + v.dump(-1, ' ', false, json::error_handler_t::replace) + " (one of: " + names +
                      ")");
    }
    x.target<int32_t>() = value;
    return true;
}

// The id is resolved in the scope of the text that wrote it, so "squad/leader" reaches into the
// instance squad of that file. Null clears the reference; a failure leaves it as it was.
bool writeEntity(const FieldWrite& x) {
    auto& ref = x.target<Ref<Entity>>();
    if (x.v.is_null()) {
        ref.reset();
        return true;
    }
    if (!x.v.is_string()) return x.mismatch("an entity id or null");
    Entity* target = x.scope.resolve(x.v.get<std::string>());
    if (!target) return x.fail("dangling reference: no entity with id \"" + x.v.get<std::string>() + "\"");
    ref = target;
    return true;
}

bool writeTemplate(const FieldWrite& x) {
    auto& ref = x.target<TemplateRef>();
    if (x.v.is_null()) {
        ref = {};
        return true;
    }
    if (!x.v.is_string()) return x.mismatch("a template name or null");
    const std::string& name = x.v.get_ref<const std::string&>();
    // A template that names itself (directly or not) is reported where it is spawned, not followed here.
    const auto& stack = x.ctx.templateStack;
    bool inCycle = std::find(stack.begin(), stack.end(), name) != stack.end();
    if (!inCycle) {
        // The lookup's own findings are dropped here; the field reports one dangling reference in
        // their place.
        std::vector<LoadIssue> found;
        if (!x.ctx.world.assets().findTemplate(name, &found))
            return x.fail("dangling reference: template \"" + name + "\" is missing or broken");
    }
    ref.name = name;
    // The asset pointer is cleared along with the new name, so that it cannot go on pointing at a
    // template set earlier.
    ref.asset = nullptr;
    return true;
}

// A material is a library material's name or a material written out in place.
bool writeMaterial(const FieldWrite& x) {
    auto& m = x.target<Material>();
    if (x.v.is_string()) {
        const Material* lib = x.ctx.world.assets().material(x.v.get_ref<const std::string&>());
        if (!lib) return x.fail("dangling reference: no material \"" + x.v.get<std::string>() + "\"");
        // The field receives a copy of the library material, not a link to it.
        m = *lib;
        return true;
    }
    // Parsed into a local first, so a material with a mistake leaves the field's present value
    // intact.
    Material out;
    std::string reason;
    if (!parseMaterialJson(x.v, out, reason)) return x.fail(reason);
    m = std::move(out);
    return true;
}

// The keys of a method binding: known ones only, each a text.
bool bindingKeysFit(const FieldWrite& x) {
    for (auto& [key, value] : x.v.items()) {
        if (key != "target" && key != "component" && key != "method" && key != "argument")
            return x.fail("unknown key \"" + key + "\" in a method binding");
        if (!value.is_string()) return x.fail("method binding " + key + " must be a text");
    }
    if (!x.v.contains("target") || !x.v.contains("method"))
        return x.fail("a method binding needs a target and a method");
    return true;
}

// The first component of `target` with the operation is the one a click calls.
const MethodInfo* boundOperation(const Entity& target, const MethodBinding& binding) {
    for (auto& c : target.components()) {
        const ComponentClass& cls = c->componentClass();
        if (!binding.component.empty() && cls.name != binding.component) continue;
        if (const MethodInfo* found = cls.method(binding.method)) return found;
    }
    return nullptr;
}

// Builds the binding in a local and assigns it as the last step, so a failed check leaves the
// field unchanged. The operation is looked up now so that a wrong name or argument shows at load
// time and not at the first click.
bool writeMethod(const FieldWrite& x) {
    const json& v = x.v;
    auto& b = x.target<MethodBinding>();
    if (v.is_null()) {
        b = {};
        return true;
    }
    if (!v.is_object()) return x.mismatch("{target, component, method}");
    if (!bindingKeysFit(x)) return false;
    const std::string& targetId = v["target"].get_ref<const std::string&>();
    Entity* target = x.scope.resolve(targetId);
    if (!target) return x.fail("dangling reference: no entity with id \"" + targetId + "\"");
    MethodBinding out;
    out.target = target;
    out.method = v["method"].get<std::string>();
    if (v.contains("component")) out.component = v["component"].get<std::string>();
    if (v.contains("argument")) out.argument = v["argument"].get<std::string>();
    const MethodInfo* found = boundOperation(*target, out);
    if (!found)
        return x.fail("dangling reference: entity \"" + targetId + "\" has no operation " +
                      (out.component.empty() ? "" : out.component + ".") + out.method);
    // A binding carries one argument text, so an operation that takes a set of values cannot be
    // called through it.
    if (found->arg == MethodArg::Values)
        return x.fail("operation " + out.method + " takes arguments that a binding cannot give");
    // An empty argument is allowed: a widget's value-changed binding passes the widget's own value.
    if (!out.argument.empty() && ((found->arg == MethodArg::Int && !wholeNumber(out.argument)) ||
                                  (found->arg == MethodArg::Float && !finiteDecimal(out.argument)) ||
                                  (found->arg == MethodArg::Bool && out.argument != "true" && out.argument != "false")))
        return x.fail("operation " + out.method + " takes " +
                      (found->arg == MethodArg::Int     ? "a whole number"
                       : found->arg == MethodArg::Float ? "a number"
                                                        : "true or false") +
                      ", the argument is \"" + out.argument + "\"");
    b = std::move(out);
    return true;
}

// Every entry is written and reported, so that one bad entry does not hide the next.
bool writeList(const FieldWrite& x) {
    if (!x.v.is_array()) return x.mismatch("a list");
    // Resized before any entry is written, because growing the list may move entries that were
    // already fetched with list.at.
    x.f.list.resize(x.at, x.v.size());
    bool ok = true;
    for (size_t i = 0; i < x.v.size(); ++i)
        ok &= applyValue(x.ctx, *x.f.element, x.f.list.at(x.at, i), x.v[i], x.scope, x.w,
                         x.label + "[" + std::to_string(i) + "]");
    return ok;
}

// An object of member values; members it leaves out keep their defaults. Every member is written and reported.
bool writeRecord(const FieldWrite& x) {
    if (!x.v.is_object()) return x.mismatch("an object of member values");
    bool ok = true;
    for (auto& [key, value] : x.v.items()) {
        const FieldInfo* m = x.f.member(key);
        if (!m) {
            // Fail returns false, and the `&=` below cannot turn it back to true, so one unknown
            // member makes the whole record fail.
            ok = x.fail("unknown member \"" + key + "\"");
            continue;
        }
        ok &= applyValue(x.ctx, *m, m->inRecord(x.at), value, x.scope, x.w, x.label + "." + key);
    }
    return ok;
}

// Picks the writer by field type; lists and records come back here for their parts. Problems are
// already reported when it returns false, so finish can ignore the result.
bool applyValue(Context& ctx, const FieldInfo& f, void* at, const json& v, Scope& scope, const Where& w,
                const std::string& label) {
    const FieldWrite x{ctx, f, at, v, scope, w, label};
    switch (f.type) {
        case FieldType::Bool:
            return writeBool(x);
        case FieldType::Int:
            return writeInt(x);
        case FieldType::Float:
            return writeFloat(x);
        case FieldType::String:
            return writeText(x);
        case FieldType::Vec2:
            return writeVec2(x);
        case FieldType::Vec3:
            return writeVec3(x);
        case FieldType::Color:
            return writeColor(x);
        case FieldType::Enum:
            return writeEnum(x);
        case FieldType::Entity:
            return writeEntity(x);
        case FieldType::Template:
            return writeTemplate(x);
        case FieldType::Material:
            return writeMaterial(x);
        case FieldType::Method:
            return writeMethod(x);
        case FieldType::List:
            return writeList(x);
        case FieldType::Record:
            return writeRecord(x);
    }
    return false;
}

// ---- Entities -------------------------------------------------------------------------------------------

const std::set<std::string, std::less<>> entityKeys = {"id",       "name",       "tag",      "active",
                                                       "position", "rotation",   "scale",    "parent",
                                                       "template", "components", "children", "overrides"};

Entity* buildEntity(Context& ctx, const json& desc, Scope& scope, Entity* parent, const std::string& file, int depth,
                    std::string_view owner, int index);

// Children share the scope of the entity they are written under, so ids are unique per file and
// not per parent. A child that cannot be built has reported why, and its siblings are still tried.
void buildChildren(Context& ctx, const json& desc, Scope& scope, Entity* e, const std::string& file, int depth,
                   const Where& w) {
    auto it = desc.find("children");
    if (it == desc.end()) return;
    if (!it->is_array()) {
        ctx.issue(w, "children", "expected a list of entities");
        return;
    }
    for (size_t i = 0; i < it->size(); ++i)
        buildEntity(ctx, (*it)[i], scope, e, file, depth + 1, w.entity, static_cast<int>(i));
}

// Creates or finds each component and queues its field values for finish. Entity references in
// them are resolved in `scope`, which for an override is the scope of the file that writes the
// override and not the template's.
void addComponents(Context& ctx, Entity* e, const json& list, Scope& scope, const Where& where, bool mergeByType) {
    if (!list.is_array()) {
        ctx.issue(where, "components", "expected a list of components");
        return;
    }
    for (auto& c : list) {
        // A fresh copy for each component, so that the name set further down does not appear in
        // messages about the next one.
        Where w = where;
        if (!c.is_object()) {
            ctx.issue(w, "", "a component is an object {\"type\": ..., \"fields\": {...}}");
            continue;
        }
        for (auto& [key, value] : c.items())
            if (key != "type" && key != "fields" && key != "enabled") ctx.issue(w, "", "unknown key \"" + key + "\"");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) {
            ctx.issue(w, "", "a component needs a \"type\" name");
            continue;
        }
        w.component = type->get_ref<const std::string&>();
        const ComponentClass* cls = Registry::instance().find(w.component);
        if (!cls) {
            ctx.issue(w, "", "unknown component");
            continue;
        }
        // For an instance or an override, a component of the same class is changed in place; a
        // class the entity lacks is added. A plain entity gets a new component for each entry,
        // even of the same class.
        Component* comp = mergeByType ? e->getByClassName(cls->name) : nullptr;
        if (!comp) {
            comp = e->addComponent(*cls, false);
            // A component found by merging is not queued again, which would wake it twice.
            ctx.created.push_back(comp);
        }
        if (auto en = c.find("enabled"); en != c.end()) {
            if (en->is_boolean())
                comp->setEnabled(en->get<bool>());
            else
                ctx.issue(w, "enabled", "type mismatch: expected true or false");
        }
        auto fields = c.find("fields");
        if (fields == c.end()) continue;
        if (!fields->is_object()) {
            ctx.issue(w, "fields", "expected an object of field values");
            continue;
        }
        for (auto& [name, value] : fields->items()) {
            const FieldInfo* f = cls->field(name);
            if (!f) {
                ctx.issue(w, name, "unknown field");
                continue;
            }
            // Nothing is written yet: the entity a value names may not exist. Writing in queue
            // order also settles overrides: if the template says speed 3 and the instance says 5,
            // both are written and 5 stays.
            ctx.assignments.push_back({comp, f, &value, &scope, w});
        }
    }
}

// Name, tag, active and transform of an entity desc onto an entity.
void applyEntityKeys(Context& ctx, Entity* e, const json& desc, const Where& w) {
    if (auto it = desc.find("name"); it != desc.end()) {
        if (it->is_string())
            e->setName(it->get<std::string>());
        else
            ctx.issue(w, "name", "type mismatch: expected a text");
    }
    if (auto it = desc.find("tag"); it != desc.end()) {
        if (it->is_string())
            e->setTag(it->get<std::string>());
        else
            ctx.issue(w, "tag", "type mismatch: expected a text");
    }
    if (auto it = desc.find("active"); it != desc.end()) {
        if (it->is_boolean())
            e->setActive(it->get<bool>());
        else
            ctx.issue(w, "active", "type mismatch: expected true or false");
    }
    Vec3 v;
    std::string problem;
    if (auto it = desc.find("position"); it != desc.end()) {
        if (readVec3(*it, v, "[x, y, z]", problem))
            e->setLocalPosition(v);
        else
            ctx.issue(w, "position", problem);
    }
    if (auto it = desc.find("rotation"); it != desc.end()) {
        // Angles are written in degrees as Euler angles and stored as a quaternion.
        if (readVec3(*it, v, "[x, y, z] degrees", problem))
            e->setLocalRotation(Quat::euler(v));
        else
            ctx.issue(w, "rotation", problem);
    }
    if (auto it = desc.find("scale"); it != desc.end()) {
        if (readVec3(*it, v, "[x, y, z]", problem))
            e->setLocalScale(v);
        else
            ctx.issue(w, "scale", problem);
    }
}

// Works from the inside out: the template's own content, then the instance's keys and components
// on its root, then the overrides, and last the extra children. Later steps change what earlier
// ones built, so the order decides which value wins.
Entity* buildFromTemplate(Context& ctx, const json& desc, Scope& scope, Entity* parent, const std::string& file,
                          int depth, const Where& w, std::string_view id) {
    const json& tname = desc["template"];
    if (!tname.is_string()) {
        ctx.issue(w, "template", "type mismatch: expected a template name");
        return nullptr;
    }
    const std::string& name = tname.get_ref<const std::string&>();
    // Without this check a template that contains itself would recurse until the depth limit. If a
    // holds b and b holds a, the message shows the chain "a -> b -> a".
    if (std::find(ctx.templateStack.begin(), ctx.templateStack.end(), name) != ctx.templateStack.end()) {
        std::string chain;
        for (auto& t : ctx.templateStack) chain.append(t).append(" -> ");
        ctx.issue(w, "template", "template \"" + name + "\" contains itself (" + chain + name + ")");
        return nullptr;
    }
    std::vector<LoadIssue> found;
    const TemplateAsset* asset = ctx.world.assets().findTemplate(name, &found);
    if (!asset) {
        for (auto& f : found) ctx.issues.push_back(f);
        ctx.issue(w, "template", "dangling reference: template \"" + name + "\" is missing or broken");
        return nullptr;
    }
    // The template's ids get a scope of their own, so two instances of one template, or a template
    // and the scene around it, may use the same ids.
    Scope& inner = ctx.newScope();
    // On the stack only while the template's own content is built. The same template may therefore
    // appear twice side by side, or among the extra children of its own instance.
    ctx.templateStack.push_back(name);
    // The untyped pointer holds the json made by parseTemplateFile. Issues inside name the
    // template's path, not the file that uses it.
    Entity* e = buildEntity(ctx, *static_cast<const json*>(asset->parsed.get()), inner, parent, asset->path, depth + 1,
                            "root", -1);
    // Popped before the null check, so that a failed build does not leave the name on the stack.
    ctx.templateStack.pop_back();
    if (!e) return nullptr;
    applyEntityKeys(ctx, e, desc, w);
    if (auto it = desc.find("components"); it != desc.end()) addComponents(ctx, e, *it, scope, w, true);
    // An instance without an id is not registered, so paths from outside cannot reach into it.
    if (!id.empty()) scope.instances[std::string(id)] = &inner;
    if (auto it = desc.find("overrides"); it != desc.end()) {
        if (!it->is_object()) {
            ctx.issue(w, "overrides", "expected an object of entity ids inside the template");
        } else {
            for (auto& [path, change] : it->items()) {
                // Looked up among the template's own ids; a path such as "arm/hand" goes on into
                // an instance nested in the template.
                Entity* target = inner.resolve(path);
                // Where holds views, so the joined label is kept by the Context; queued field
                // values use it long after this loop has moved on.
                Where ow{file, ctx.keep(std::string(w.entity) + "/" + path), ""};
                if (!target) {
                    ctx.issue(ow, "overrides",
                              "dangling reference: template \"" + name + "\" has no entity \"" + path + "\"");
                    continue;
                }
                if (!change.is_object()) {
                    ctx.issue(ow, "overrides", "expected an object");
                    continue;
                }
                // A key outside this set is reported, yet the allowed ones beside it are still
                // applied.
                for (auto& [key, value] : change.items())
                    if (key != "name" && key != "tag" && key != "active" && key != "position" && key != "rotation" &&
                        key != "scale" && key != "components")
                        ctx.issue(ow, key, "cannot be overridden");
                applyEntityKeys(ctx, target, change, ow);
                if (auto c = change.find("components"); c != change.end())
                    addComponents(ctx, target, *c, scope, ow, true);
            }
        }
    }
    // Children listed beside "template" are added under the template's root but belong to the
    // outer file, for both ids and messages.
    buildChildren(ctx, desc, scope, e, file, depth, w);
    return e;
}

// Builds one entity and what lies below it, or returns null when it could not be made; the reason
// has then been reported. Mistakes in single keys or ids are reported without giving up the
// entity, so that one load shows as many problems as it can.
Entity* buildEntity(Context& ctx, const json& desc, Scope& scope, Entity* parent, const std::string& file, int depth,
                    std::string_view owner, int index) {
    if (ctx.overBudget) return nullptr;
    Where w{file, entityLabel(ctx, desc, owner, index), ""};
    if (!desc.is_object()) {
        ctx.issue(w, "", "an entity is an object");
        return nullptr;
    }
    // Top-level entities have depth 0, so depth 64 is still built and 65 is refused. Entering a
    // template adds a level as well.
    if (depth > maxDepth) {
        ctx.issue(w, "", "entities nested deeper than " + std::to_string(maxDepth) + " levels");
        return nullptr;
    }
    // The 50000th call passes and the 50001st stops the load.
    if (++ctx.entitiesBuilt > maxEntitiesPerLoad) {
        ctx.overBudget = true;
        ctx.issue(w, "",
                  "the load grows past " + std::to_string(maxEntitiesPerLoad) +
                      " entities (templates containing templates?); stopped here");
        return nullptr;
    }
    for (auto& [key, value] : desc.items())
        if (!entityKeys.count(key)) ctx.issue(w, key, "unknown key");
    std::string_view id;
    if (auto it = desc.find("id"); it != desc.end()) {
        // A slash is kept out of ids because Scope::resolve splits paths on it. An entity with a
        // bad id is still built, just without an id to refer to.
        if (!it->is_string() || it->get_ref<const std::string&>().empty() ||
            it->get_ref<const std::string&>().find('/') != std::string::npos)
            ctx.issue(w, "id", "an id is a non-empty text without '/'");
        else
            id = it->get_ref<const std::string&>();
    }
    if (!id.empty() && scope.has(id)) {
        ctx.issue(w, "id", "duplicate id \"" + std::string(id) + "\"");
        id = {};
    }
    Entity* e = nullptr;
    if (desc.contains("template")) {
        e = buildFromTemplate(ctx, desc, scope, parent, file, depth, w, id);
        if (!e) return nullptr;
    } else {
        if (desc.contains("overrides")) ctx.issue(w, "overrides", "only a template instance has overrides");
        e = ctx.world.createEntity("Entity");
        auto sizeOf = [&](const char* key) {
            auto it = desc.find(key);
            return it != desc.end() && it->is_array() ? it->size() : 0;
        };
        // Reserves room from the lengths of the two lists; a key that is missing or not a list
        // counts as 0.
        e->reserve(sizeOf("children"), sizeOf("components"));
        if (parent) e->setParent(parent, false);
        applyEntityKeys(ctx, e, desc, w);
        if (auto it = desc.find("components"); it != desc.end()) addComponents(ctx, e, *it, scope, w, false);
        buildChildren(ctx, desc, scope, e, file, depth, w);
    }
    if (!id.empty()) {
        scope.add(id, e);
        // For an instance written in a scene the stack is empty here, so the scene's id replaces
        // the one the template gave its root: "g1" in the scene wins over "body" in the template.
        // Inside another template the root keeps "body" and takes the outer id only if it had
        // none.
        if (e->fileId().empty() || ctx.templateStack.empty()) e->setFileId(id);
    }
    if (auto it = desc.find("parent"); it != desc.end()) {
        if (!it->is_string())
            ctx.issue(w, "parent", "type mismatch: expected an entity id");
        else if (parent)
            ctx.issue(w, "parent", "a nested entity already has its parent");
        else
            ctx.parentLinks.push_back({e, it->get_ref<const std::string&>(), &scope, w});
    }
    return e;
}

// Climbs from `of` to the root. The start itself counts, so an entity named as its own parent is
// caught too.
bool isSelfOrAncestor(const Entity* e, const Entity* of) {
    for (const Entity* a = of; a; a = a->parent())
        if (a == e) return true;
    return false;
}

// The second pass, run once when building is done. Parents come first, then field values, then the
// hook, then waking, so that a component wakes with the hierarchy and its fields already in place.
void finish(Context& ctx, LoadOptions options, const std::function<void()>& beforeWake = {}) {
    for (auto& link : ctx.parentLinks) {
        Entity* p = link.scope->resolve(link.parentId);
        if (!p)
            ctx.issue(link.where, "parent",
                      "dangling reference: no entity with id \"" + std::string(link.parentId) + "\"");
        else if (isSelfOrAncestor(link.child, p))
            ctx.issue(link.where, "parent",
                      "parent cycle: \"" + std::string(link.parentId) + "\" is this entity or inside it");
        else
            link.child->setParent(p, false);
    }
    for (auto& a : ctx.assignments)
        applyValue(ctx, *a.field, a.field->in(a.component), *a.value, *a.scope, a.where, a.field->name);
    // Runs even when waking is switched off; the fields are written by then.
    if (beforeWake) beforeWake();
    if (!options.wake) return;
    // In build order: an entity's own new components come before those of its children. A
    // component that starts another load here does not disturb this list, as that load has its own
    // Context.
    for (Component* c : ctx.created) ctx.world.wakeComponent(c);
}

// Must pass before instantiateDoc, which reads "entities" without checking it. Unknown keys are
// reported but do not make this return false.
bool checkTopLevel(const json& doc, const std::string& label, std::vector<LoadIssue>& issues) {
    if (!doc.is_object() || !doc.contains("entities") || !doc["entities"].is_array()) {
        issues.push_back({label, "", "", "", "expected an object {\"entities\": [...]}"});
        return false;
    }
    for (auto& [key, value] : doc.items())
        if (key != "entities") issues.push_back({label, "", "", key, "unknown key"});
    return true;
}

// Runs both passes for a whole document, with one scope shared by its top-level entities. The
// document and the label are viewed and not copied, so they must stay alive until it returns.
void instantiateDoc(World& world, const json& doc, const std::string& label, std::vector<LoadIssue>& issues,
                    LoadOptions options, const std::function<void()>& beforeWake = {}) {
    Context ctx(world, issues);
    Scope& scope = ctx.newScope();
    const json& list = doc["entities"];
    for (size_t i = 0; i < list.size(); ++i)
        buildEntity(ctx, list[i], scope, nullptr, label, 0, "", static_cast<int>(i));
    finish(ctx, options, beforeWake);
}

}  // namespace

// Shared with Assets, which reads the build list and the material library the same way.
bool readTextFile(const std::string& path, std::string& text, std::vector<LoadIssue>& issues) {
    FileReadResult read = readRegularFile(path, maxSceneFileBytes, text);
    if (!read) issues.push_back({path, "", "", "", read.problem});
    return static_cast<bool>(read);
}

// Counts brackets in a first pass so that too deep a nesting is refused before the parser builds
// the value. On failure one issue is added and false is returned.
bool parseJsonText(const std::string& text, const std::string& label, json& out, std::vector<LoadIssue>& issues) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        // Brackets inside a text do not nest. The escape flag skips the character after a
        // backslash, so the quote in "a\"[" does not end the text and its bracket is not counted.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // 256 open brackets at once are accepted, the next one is not.
            if (++depth > maxJsonDepth) {
                issues.push_back({label, "", "", "",
                                  "not valid JSON: nested deeper than " + std::to_string(maxJsonDepth) + " levels"});
                return false;
            }
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    try {
        out = json::parse(text);
    } catch (const json::exception& e) {
        issues.push_back({label, "", "", "", "not valid JSON: " + printable(e.what())});
        return false;
    }
    return true;
}

std::string sceneNameFromPath(const std::string& path) {
    // Drops the folder and the last extension: "levels/harbor.json" gives "harbor", and "a.b.json"
    // gives "a.b".
    return std::filesystem::path(path).stem().string();
}

// A false result does not mean an empty world: once the top level is accepted, whatever could be
// built stays in `world` beside the reported issues.
bool loadSceneText(World& world, const std::string& text, const std::string& fileLabel, std::vector<LoadIssue>& issues,
                   LoadOptions options) {
    json doc;
    if (!parseJsonText(text, fileLabel, doc, issues)) return false;
    // The caller's list may already hold issues, so success is judged by whether it grew from here
    // on.
    size_t before = issues.size();
    if (!checkTopLevel(doc, fileLabel, issues)) return false;
    instantiateDoc(world, doc, fileLabel, issues, options);
    return issues.size() == before;
}

bool loadSceneFile(World& world, const std::string& path, std::vector<LoadIssue>& issues, LoadOptions options) {
    std::string text;
    if (!readTextFile(path, text, issues)) return false;
    return loadSceneText(world, text, path, issues, options);
}

// Returns null if the dry run finds a problem, so a caller can keep its running scene and look at
// the issues instead.
std::shared_ptr<const ParsedScene> parseSceneFile(Assets& assets, const std::string& path,
                                                  std::vector<LoadIssue>& issues) {
    std::string text;
    if (!readTextFile(path, text, issues)) return nullptr;
    auto scene = std::make_shared<ParsedScene>();
    scene->path = path;
    if (!parseJsonText(text, path, scene->doc, issues)) return nullptr;
    if (!checkTopLevel(scene->doc, path, issues)) return nullptr;
    // A dry run in a scratch world finds every problem without touching the running scene.
    size_t before = issues.size();
    {
        // Not waking keeps the components from starting up in a world that is thrown away at the
        // end of this block.
        World scratch(assets);
        instantiateDoc(scratch, scene->doc, path, issues, {.wake = false});
    }
    if (issues.size() != before) return nullptr;
    return scene;
}

// The scene must stay alive for the whole call, waking included, because the queued values point
// into its document.
void instantiateParsedScene(World& world, const ParsedScene& scene, std::vector<LoadIssue>& issues, LoadOptions options,
                            const std::function<void()>& beforeWake) {
    instantiateDoc(world, scene.doc, scene.path, issues, options, beforeWake);
}

// Returns the root entity's JSON as an untyped pointer, so that users of it do not need the JSON
// type. What it points to must remain a json, since the loader casts it back; the shared_ptr still
// destroys it correctly.
std::shared_ptr<const void> parseTemplateFile(const std::string& path, std::vector<LoadIssue>& issues) {
    std::string text;
    if (!readTextFile(path, text, issues)) return nullptr;
    json doc;
    if (!parseJsonText(text, path, doc, issues)) return nullptr;
    if (!checkTopLevel(doc, path, issues)) return nullptr;
    // More than one entity would leave no single root to return, place or override.
    if (doc["entities"].size() != 1) {
        issues.push_back({path, "", "", "", "a template has exactly one root entity (its children nest inside it)"});
        return nullptr;
    }
    return std::make_shared<const json>(std::move(doc["entities"][0]));
}

// Null means that the root could not be built. Problems in fields or children still give an
// entity, so a caller that cares has to look at `issues`; without a list they are collected
// locally and dropped.
Entity* instantiateTemplate(World& world, const TemplateAsset& asset, Vec3 position, Quat rotation,
                            std::vector<LoadIssue>* issues, LoadOptions options) {
    std::vector<LoadIssue> local;
    Context ctx(world, issues ? *issues : local);
    Scope& scope = ctx.newScope();
    // Puts the template itself on the stack, so that one nested in its own content is recognised
    // as a cycle at the first step.
    ctx.templateStack.push_back(asset.name);
    Entity* root =
        buildEntity(ctx, *static_cast<const json*>(asset.parsed.get()), scope, nullptr, asset.path, 0, "root", -1);
    ctx.templateStack.pop_back();
    if (!root) return nullptr;
    // Replaces the position and rotation written in the template, while its scale stays. Done
    // before finish, so that components wake with the entity already in its place.
    root->setLocalPosition(position);
    root->setLocalRotation(rotation);
    finish(ctx, options);
    return root;
}

// Reads the rotation straight from the root's JSON without spawning anything. A missing or
// malformed key gives the identity, and the reason is not reported here.
Quat templateRotation(const TemplateAsset& asset) {
    if (!asset.parsed) return Quat::identity();
    const json& root = *static_cast<const json*>(asset.parsed.get());
    auto it = root.find("rotation");
    Vec3 degrees;
    std::string problem;
    if (it == root.end() || !readVec3(*it, degrees, "[x, y, z] degrees", problem)) return Quat::identity();
    return Quat::euler(degrees);
}

// The counterpart of templateRotation for the position: a missing or malformed key gives a default
// Vec3.
Vec3 templatePosition(const TemplateAsset& asset) {
    if (!asset.parsed) return {};
    const json& root = *static_cast<const json*>(asset.parsed.get());
    auto it = root.find("position");
    Vec3 position;
    std::string problem;
    if (it == root.end() || !readVec3(*it, position, "[x, y, z] metres", problem)) return {};
    return position;
}

}  // namespace crown
