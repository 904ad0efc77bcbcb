/*
 * Finds component classes, fields and operations by name and turns either typed values or a
 * binding's text into a call on a component. Calls by value go through callOnComponents and
 * callWith, where accepts compares the argument kinds before the operation unpacks them. A binding
 * goes through MethodBinding::invoke to the operation's text call, which parses the text into the
 * one kind expected. The last part recycles coroutine frames through free lists shared by all
 * routines; they have no lock, so routines must be created and destroyed on one thread.
 */
#include "platform/core/componentClass.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/core/entity.h"

namespace crown {

const char* fieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Bool:
            return "bool";
        case FieldType::Int:
            return "int";
        case FieldType::Float:
            return "float";
        case FieldType::String:
            return "string";
        case FieldType::Vec2:
            return "vector2";
        case FieldType::Vec3:
            return "vector3";
        case FieldType::Color:
            return "colour";
        case FieldType::Enum:
            return "enum";
        case FieldType::Entity:
            return "entity reference";
        case FieldType::Template:
            return "template reference";
        case FieldType::Material:
            return "material";
        case FieldType::Method:
            return "method binding";
        case FieldType::List:
            return "list";
        case FieldType::Record:
            return "record";
    }
    return "?";
}

// A name's position is its value: with the names {"Idle", "Run"}, "Run" gives 1. The match is
// exact, and a repeated name gives its first position.
int FieldInfo::enumValue(std::string_view text) const {
    for (size_t i = 0; i < enumNames.size(); ++i)
        if (enumNames[i] == text) return static_cast<int>(i);
    return -1;
}

const FieldInfo* FieldInfo::member(std::string_view memberName) const {
    if (!members) return nullptr;
    for (auto& m : *members)
        if (m.name == memberName) return &m;
    return nullptr;
}

// The result points into `fields`, so it holds only until another field is declared.
const FieldInfo* ComponentClass::field(std::string_view fieldName) const {
    for (auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

// The first match wins whatever its parameters, so a second operation declared under the same name
// cannot be reached by name.
const MethodInfo* ComponentClass::method(std::string_view methodName) const {
    for (auto& m : methods)
        if (m.name == methodName) return &m;
    return nullptr;
}

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

const ComponentClass* Registry::find(std::string_view name) const {
    auto it = byName.find(name);
    // insert makes a record before add fills it in; until `create` is set the class counts as
    // unknown.
    return it == byName.end() || !it->second->create ? nullptr : it->second.get();
}

// Records live on the heap, so the references handed out and the pointers in `ordered` stay valid
// when the map grows.
ComponentClass& Registry::insert(const std::string& name) {
    auto& slot = byName[name];
    if (!slot) {
        slot = std::make_unique<ComponentClass>();
        slot->name = name;
        ordered.push_back(slot.get());
    }
    return *slot;
}

// Reads as far as the digits go: "12abc" gives 12 and "-3" gives -3. Text starting with a space, a
// plus sign or a letter, and numbers out of range, leave the 0 in place.
int parseIntArgumentText(std::string_view a) {
    int value = 0;
    std::from_chars(a.data(), a.data() + a.size(), value);
    return value;
}

float parseFloatArgumentText(std::string_view a) {
    // strtof needs a terminated string, which a string_view does not promise, hence the copy.
    std::string text(a);
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : value;
}

const char* valueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Vector:
            return "vector";
        case ValueKind::Rotation:
            return "rotation";
        case ValueKind::IntArray:
            return "int array";
    }
    return "?";
}

namespace {

std::string floatText(float f) {
    char buffer[32];
    // Six significant digits without trailing zeros: 0.5 stays 0.5, while 1234567 becomes
    // 1.23457e+06. Good for a log line, not for reading the exact value back.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
    return buffer;
}

}  // namespace

std::string describeValue(const CallValue& value) {
    struct Describe {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return floatText(f); }
        std::string operator()(const std::string& t) const { return "\"" + t + "\""; }
        std::string operator()(Vec3 v) const { return listed({v.x, v.y, v.z}); }
        std::string operator()(Quat q) const { return listed({q.x, q.y, q.z, q.w}); }
        // Built by appending: g++ 12 warns falsely on a chain of "(" + text + ... in release builds.
        static std::string listed(std::initializer_list<float> parts) {
            std::string out = "(";
            for (float f : parts) {
                // After the bracket alone the size is 1, so the first number gets no comma before
                // it.
                if (out.size() > 1) out += ", ";
                out += floatText(f);
            }
            out += ')';
            return out;
        }
        std::string operator()(const std::vector<int32_t>& list) const {
            std::string out = "[";
            for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + std::to_string(list[i]);
            return out + "]";
        }
    };
    return std::visit(Describe{}, value);
}

namespace {

std::string kindsText(const std::vector<ValueKind>& kinds) {
    if (kinds.empty()) return "no arguments";
    std::string out;
    for (size_t i = 0; i < kinds.size(); ++i) out += (i ? ", " : "") + std::string(valueKindName(kinds[i]));
    return out;
}

}  // namespace

// Kinds must be equal, with no conversion: an int is refused where a float is declared. `reason`
// may be null and is written only on a refusal.
bool MethodInfo::accepts(std::span<const CallValue> args, std::string* reason) const {
    bool fits = args.size() == params.size();
    for (size_t i = 0; fits && i < args.size(); ++i) fits = kindOf(args[i]) == params[i];
    if (!fits && reason) {
        std::vector<ValueKind> given;
        for (auto& a : args) given.push_back(kindOf(a));
        *reason = "operation " + name + " takes " + kindsText(params) + ", not " + kindsText(given);
    }
    return fits;
}

bool MethodInfo::callWith(Component* c, std::span<const CallValue> args, std::string* reason) const {
    // Must come before the call: callValues indexes `args` unchecked and reads each with std::get,
    // which throws on another kind.
    if (!accepts(args, reason)) return false;
    callValues(c, args);
    return true;
}

CallOutcome callOnComponents(Entity& entity, std::string_view method, std::span<const CallValue> args) {
    CallOutcome outcome;
    // By index: the operation may add components to its own entity.
    for (size_t i = 0; i < entity.components().size(); ++i) {
        // Fetched afresh each turn, since an added component can move the list's storage.
        Component* c = entity.components()[i].get();
        if (c->isDestroyed()) continue;
        const MethodInfo* m = c->componentClass().method(method);
        if (!m) continue;
        std::string reason;
        // A refusal does not end the loop, because another class may declare the same name with
        // fitting parameters. Only the first refusal is kept.
        if (m->callWith(c, args, &reason))
            ++outcome.ran;
        else if (outcome.refused.empty())
            outcome.refused = c->componentClass().name + ": " + reason;
        // The operation may have destroyed its own entity; the remaining components are then not
        // called.
        if (entity.isDestroyed()) break;
    }
    return outcome;
}

// Only a single bool, int, float or string can come from text: {Int} gives Int, while {Int, Int}
// and {Vector} give Values.
MethodArg textArgumentOf(const std::vector<ValueKind>& params) {
    if (params.empty()) return MethodArg::None;
    if (params.size() > 1) return MethodArg::Values;
    switch (params[0]) {
        case ValueKind::Bool:
            return MethodArg::Bool;
        case ValueKind::Int:
            return MethodArg::Int;
        case ValueKind::Float:
            return MethodArg::Float;
        case ValueKind::String:
            return MethodArg::String;
        default:
            return MethodArg::Values;
    }
}

std::function<void(Component*, std::string_view)> textCall(const MethodInfo& info) {
    // Copied into the closures because `info` is moved into the class record afterwards. `arg` and
    // `callValues` must therefore be set before textCall runs.
    auto byValue = info.callValues;
    switch (info.arg) {
        case MethodArg::None:
            return [byValue](Component* c, std::string_view) { byValue(c, {}); };
        case MethodArg::Bool:
            return [byValue](Component* c, std::string_view a) {
                // Only the exact text "true" counts; "True" and "1" give false.
                const CallValue v = a == "true";
                byValue(c, std::span(&v, 1));
            };
        case MethodArg::Int:
            return [byValue](Component* c, std::string_view a) {
                const CallValue v = static_cast<int32_t>(parseIntArgumentText(a));
                byValue(c, std::span(&v, 1));
            };
        case MethodArg::Float:
            return [byValue](Component* c, std::string_view a) {
                const CallValue v = parseFloatArgumentText(a);
                byValue(c, std::span(&v, 1));
            };
        case MethodArg::String:
            return [byValue](Component* c, std::string_view a) {
                const CallValue v = std::string(a);
                byValue(c, std::span(&v, 1));
            };
        case MethodArg::Values:
            break;
    }
    // A call that does nothing rather than an empty function, so MethodBinding::invoke can run
    // `call` without testing it.
    return [](Component*, std::string_view) {};
}

std::function<void(Component&, StateStream&)> streamOfFields(const ComponentClass& cls,
                                                             const std::vector<std::string>& fieldNames) {
    // Copies: the class's field list may still grow (and move) after this.
    std::vector<FieldInfo> fields;
    for (auto& name : fieldNames) {
        // Looked up at once, while the class is being declared, so a field must be declared before
        // the stream that names it.
        const FieldInfo* f = cls.field(name);
        const bool streamable =
            f && (f->type == FieldType::Bool || f->type == FieldType::Int || f->type == FieldType::Enum ||
                  f->type == FieldType::Float || f->type == FieldType::String || f->type == FieldType::Vec3);
        if (!streamable) {
            std::fprintf(stderr, "component %s: \"%s\" is no bool, int, float, string or vector field to stream\n",
                         cls.name.c_str(), name.c_str());
            std::abort();
        }
        fields.push_back(*f);
    }
    return [fields](Component& c, StateStream& s) {
        for (const FieldInfo& f : fields) {
            // The closure is shared by all components of the class, so the address is worked out
            // for the one at hand.
            void* at = f.in(&c);
            switch (f.type) {
                case FieldType::Bool:
                    s.serialize(*static_cast<bool*>(at));
                    break;
                case FieldType::Int:
                // describe asserts at compile time that an enum field has the size of an int32, so
                // both are streamed as one.
                case FieldType::Enum:
                    s.serialize(*static_cast<int32_t*>(at));
                    break;
                case FieldType::Float:
                    s.serialize(*static_cast<float*>(at));
                    break;
                case FieldType::String:
                    s.serialize(*static_cast<std::string*>(at));
                    break;
                case FieldType::Vec3:
                    s.serialize(*static_cast<Vec3*>(at));
                    break;
                default:
                    break;
            }
        }
    };
}

// Runs the operation on the first live component that declares it, unlike callOnComponents, which
// runs it on each. An empty `component` matches any class; a missing target, or no match, does
// nothing.
void MethodBinding::invoke() const {
    Entity* e = target.get();
    if (!e || method.empty()) return;
    for (auto& c : e->components()) {
        if (c->isDestroyed()) continue;
        const ComponentClass& cls = c->componentClass();
        if (!component.empty() && cls.name != component) continue;
        if (const MethodInfo* m = cls.method(method)) {
            m->call(c.get(), argument);
            // Leaving right after the call also matters for the loop: the operation may add
            // components, which can invalidate its iterators.
            return;
        }
    }
}

// ---- Routine frames -------------------------------------------------------------------------------------

namespace {

// Free lists of coroutine frames by size class (64-byte steps up to 2 KB); bigger frames use the heap.
constexpr size_t frameStep = 64;
// Class n holds blocks of n * 64 bytes and the index stays below 32, so the largest recycled block
// has 31 * 64 = 1984 bytes.
constexpr size_t frameClasses = 32;

// Written over the freed frame itself, so the lists need no memory of their own.
struct FreeFrame {
    FreeFrame* next;
};

FreeFrame* freeFrames[frameClasses] = {};

// Rounds up to whole steps: 64 bytes give class 1, 65 give class 2 and 200 give class 4.
size_t frameClass(size_t size) {
    return (size + frameStep - 1) / frameStep;
}

}  // namespace

void* RoutinePromise::operator new(std::size_t size) {
    size_t c = frameClass(size);
    if (c < frameClasses && freeFrames[c]) {
        FreeFrame* f = freeFrames[c];
        freeFrames[c] = f->next;
        return f;
    }
    // Allocates the full size of the class, not just what was asked: a 200-byte frame takes 256
    // bytes, so the block can later serve any frame of class 4.
    return ::operator new(c < frameClasses ? c * frameStep : size);
}

// `size` is the size the frame was allocated with, so it leads to the same class as in operator
// new. Recycled blocks are not given back to the heap; the lists stay as long as the peak use made
// them.
void RoutinePromise::operator delete(void* p, std::size_t size) {
    size_t c = frameClass(size);
    if (c < frameClasses) {
        auto* f = static_cast<FreeFrame*>(p);
        f->next = freeFrames[c];
        freeFrames[c] = f;
        return;
    }
    ::operator delete(p);
}

// Destroying the handle also destroys the locals of the suspended coroutine and returns its frame
// through the operator delete above. Whoever takes the frame over must leave `handle` empty here,
// or it would be destroyed twice.
Routine::~Routine() {
    if (handle) handle.destroy();
}

}  // namespace crown
