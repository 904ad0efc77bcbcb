#include "platform/core/componentClass.h"

#include <charconv>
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

const FieldInfo* ComponentClass::field(std::string_view fieldName) const {
    for (auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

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
    return it == byName.end() || !it->second->create ? nullptr : it->second.get();
}

ComponentClass& Registry::insert(const std::string& name) {
    auto& slot = byName[name];
    if (!slot) {
        slot = std::make_unique<ComponentClass>();
        slot->name = name;
        ordered.push_back(slot.get());
    }
    return *slot;
}

int parseIntArgumentText(std::string_view a) {
    int value = 0;
    std::from_chars(a.data(), a.data() + a.size(), value);
    return value;
}

float parseFloatArgumentText(std::string_view a) {
    std::string text(a);
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : value;
}

void MethodBinding::invoke() const {
    Entity* e = target.get();
    if (!e || method.empty()) return;
    for (auto& c : e->components()) {
        if (c->isDestroyed()) continue;
        const ComponentClass& cls = c->componentClass();
        if (!component.empty() && cls.name != component) continue;
        if (const MethodInfo* m = cls.method(method)) {
            m->call(c.get(), argument);
            return;
        }
    }
}

// ---- Routine frames -------------------------------------------------------------------------------------

namespace {

// Free lists of coroutine frames by size class (64-byte steps up to 2 KB); bigger frames use the heap.
constexpr size_t frameStep = 64;
constexpr size_t frameClasses = 32;

struct FreeFrame {
    FreeFrame* next;
};

FreeFrame* freeFrames[frameClasses] = {};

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
    return ::operator new(c < frameClasses ? c * frameStep : size);
}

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

Routine::~Routine() {
    if (handle) handle.destroy();
}

}  // namespace crown
