#pragma once
// One declaration per component class: its name, its fields and its bindable operations. That one
// declaration serves scene loading, the scene checker and the inspector.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/textHash.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {

class Component;
class Entity;
class CheckContext;

enum class FieldType : uint8_t {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Color,
    Enum,
    Entity,
    Template,
    Material,
    Method,
    List,
    Record,
};

const char* fieldTypeName(FieldType type);

struct FieldInfo;

// Type-erased access to a std::vector field.
struct ListOps {
    size_t (*size)(void* list);
    void (*resize)(void* list, size_t n);
    void* (*at)(void* list, size_t i);
};

struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Int;
    std::function<void*(Component*)> address;
    std::vector<std::string> enumNames;  // Enum: the names of 0, 1, 2, ...
    // List: how to reach the elements and what they are.
    ListOps list{};
    std::shared_ptr<FieldInfo> element;
    // Record: its members, each reached from the record's address by `inRecord`.
    std::shared_ptr<std::vector<FieldInfo>> members;
    std::function<void*(void* record)> inRecord;

    void* in(Component* c) const { return address(c); }
    int enumValue(std::string_view text) const;                  // -1 when unknown
    const FieldInfo* member(std::string_view memberName) const;  // Record: nullptr when unknown
};

enum class MethodArg : uint8_t { None, Int, Float, String };

struct MethodInfo {
    std::string name;
    MethodArg arg = MethodArg::None;
    std::function<void(Component*, std::string_view argument)> call;
};

enum Hook : uint32_t {
    hookUpdate = 1,
    hookFixedUpdate = 2,
    hookLateUpdate = 4,
    hookGui = 8,
    hookTrigger = 16,
};

struct ComponentClass {
    std::string name;
    uint32_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Level invariants for the scene checker; may be empty.
    std::function<void(Component&, CheckContext&)> check;

    const FieldInfo* field(std::string_view fieldName) const;
    const MethodInfo* method(std::string_view methodName) const;
};

namespace detail {

template <class M>
struct FieldTraits;
template <>
struct FieldTraits<bool> {
    static constexpr FieldType type = FieldType::Bool;
};
template <>
struct FieldTraits<int32_t> {
    static constexpr FieldType type = FieldType::Int;
};
template <>
struct FieldTraits<float> {
    static constexpr FieldType type = FieldType::Float;
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldType type = FieldType::String;
};
template <>
struct FieldTraits<crown::Vec2> {
    static constexpr FieldType type = FieldType::Vec2;
};
template <>
struct FieldTraits<crown::Vec3> {
    static constexpr FieldType type = FieldType::Vec3;
};
template <>
struct FieldTraits<crown::Color> {
    static constexpr FieldType type = FieldType::Color;
};
template <>
struct FieldTraits<Ref<crown::Entity>> {
    static constexpr FieldType type = FieldType::Entity;
};
template <>
struct FieldTraits<TemplateRef> {
    static constexpr FieldType type = FieldType::Template;
};
template <>
struct FieldTraits<crown::Material> {
    static constexpr FieldType type = FieldType::Material;
};
template <>
struct FieldTraits<MethodBinding> {
    static constexpr FieldType type = FieldType::Method;
};

template <class M>
void describe(FieldInfo& info, std::vector<std::string> enumNames);

}  // namespace detail

// Handed to a plain record's `declare`: a struct with `static void declare(RecordBuilder<R>&)` can be a field
// (or the element of a list field) of a component, written in scenes as an object of its members.
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<FieldInfo>& m) : members(m) {}

    template <class M>
    RecordBuilder& field(std::string name, M R::*member, std::vector<std::string> enumNames = {}) {
        FieldInfo info;
        info.name = std::move(name);
        info.inRecord = [member](void* r) -> void* { return &(static_cast<R*>(r)->*member); };
        detail::describe<M>(info, std::move(enumNames));
        members.push_back(std::move(info));
        return *this;
    }

private:
    std::vector<FieldInfo>& members;
};

namespace detail {

template <class M>
concept Record = requires(RecordBuilder<M>& b) {
    M::declare(b);
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};

// Describes a value of type M at an address computed from its container.
template <class M>
void describe(FieldInfo& info, std::vector<std::string> enumNames) {
    if constexpr (std::is_enum_v<M>) {
        static_assert(sizeof(M) == sizeof(int32_t), "enum fields are stored as int32");
        info.type = FieldType::Enum;
        info.enumNames = std::move(enumNames);
    } else if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::Element;
        info.type = FieldType::List;
        info.list.size = [](void* l) { return static_cast<M*>(l)->size(); };
        info.list.resize = [](void* l, size_t n) { static_cast<M*>(l)->resize(n); };
        info.list.at = [](void* l, size_t i) -> void* { return &(*static_cast<M*>(l))[i]; };
        info.element = std::make_shared<FieldInfo>();
        info.element->name = info.name;
        describe<E>(*info.element, std::move(enumNames));
    } else if constexpr (Record<M>) {
        info.type = FieldType::Record;
        info.members = std::make_shared<std::vector<FieldInfo>>();
        RecordBuilder<M> builder(*info.members);
        M::declare(builder);
    } else {
        info.type = FieldTraits<M>::type;
    }
}

}  // namespace detail

// Handed to each class's `declare`; records fields and operations.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ComponentClass& c) : cls(c) {}

    // `Owner` is T itself or a base class that keeps fields for several component classes.
    template <class M, class Owner>
    requires std::is_base_of_v<Owner, T> ClassBuilder& field(std::string name, M Owner::*member,
                                                             std::vector<std::string> enumNames = {}) {
        FieldInfo info;
        info.name = std::move(name);
        info.address = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
        detail::describe<M>(info, std::move(enumNames));
        cls.fields.push_back(std::move(info));
        return *this;
    }

    ClassBuilder& method(std::string name, void (T::*op)()) {
        cls.methods.push_back(
            {std::move(name), MethodArg::None, [op](Component* c, std::string_view) { (static_cast<T*>(c)->*op)(); }});
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*op)(int)) {
        cls.methods.push_back({std::move(name), MethodArg::Int, [op](Component* c, std::string_view a) {
                                   (static_cast<T*>(c)->*op)(parseIntArgument(a));
                               }});
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*op)(float)) {
        cls.methods.push_back({std::move(name), MethodArg::Float, [op](Component* c, std::string_view a) {
                                   (static_cast<T*>(c)->*op)(parseFloatArgument(a));
                               }});
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*op)(std::string)) {
        cls.methods.push_back({std::move(name), MethodArg::String,
                               [op](Component* c, std::string_view a) { (static_cast<T*>(c)->*op)(std::string(a)); }});
        return *this;
    }

    ClassBuilder& check(std::function<void(T&, CheckContext&)> fn) {
        cls.check = [fn](Component& c, CheckContext& ctx) { fn(static_cast<T&>(c), ctx); };
        return *this;
    }

    static int parseIntArgument(std::string_view a);
    static float parseFloatArgument(std::string_view a);

private:
    ComponentClass& cls;
};

int parseIntArgumentText(std::string_view a);
float parseFloatArgumentText(std::string_view a);
template <class T>
int ClassBuilder<T>::parseIntArgument(std::string_view a) {
    return parseIntArgumentText(a);
}
template <class T>
float ClassBuilder<T>::parseFloatArgument(std::string_view a) {
    return parseFloatArgumentText(a);
}

// Every component class by name.
class Registry {
public:
    static Registry& instance();
    const ComponentClass* find(std::string_view name) const;
    const std::vector<const ComponentClass*>& all() const { return ordered; }

    template <class T>
    const ComponentClass& add();

private:
    std::unordered_map<std::string, std::unique_ptr<ComponentClass>, TextHash, std::equal_to<>> byName;
    std::vector<const ComponentClass*> ordered;
    ComponentClass& insert(const std::string& name);
};

}  // namespace crown
