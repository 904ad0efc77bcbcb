#pragma once
// One declaration per component class: its name, its fields and its bindable operations. That one
// declaration serves scene loading, the scene checker and the inspector.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/callValue.h"
#include "platform/core/ref.h"
#include "platform/core/stateStream.h"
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

// What a binding's text argument is read as. Values: the operation takes arguments that no text gives (a vector,
// several values): only a call by value reaches it.
enum class MethodArg : uint8_t { None, Int, Float, String, Bool, Values };

struct MethodInfo {
    std::string name;
    MethodArg arg = MethodArg::None;
    // The arguments a call by value gives, in order.
    std::vector<ValueKind> params;
    // From a binding: the argument as text.
    std::function<void(Component*, std::string_view argument)> call;
    // By value: `args` already match `params` (callWith checks).
    std::function<void(Component*, std::span<const CallValue> args)> callValues;

    // Whether `args` fit `params` in number and kinds; when not, why (for the caller's log line).
    bool accepts(std::span<const CallValue> args, std::string* reason = nullptr) const;
    // Runs the operation with `args` when they fit; false (and nothing runs) when they do not.
    bool callWith(Component* c, std::span<const CallValue> args, std::string* reason = nullptr) const;
};

// What a call by value of an entity's operation did.
struct CallOutcome {
    int ran = 0;          // components that ran it
    std::string refused;  // why a component with the operation did not run it (wrong arguments); empty if none
};

// Runs `method` with `args` on every live component of `entity` that declares it, in component order: a remote
// call names an operation, not a component. Components whose operation takes other arguments are skipped.
CallOutcome callOnComponents(Entity& entity, std::string_view method, std::span<const CallValue> args);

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
    // The component's part of its entity's state stream, written on the owner and read on the other devices in
    // the same order; empty when the component streams nothing.
    std::function<void(Component&, StateStream&)> stream;
    // Level invariants for the scene checker; may be empty.
    std::function<void(Component&, CheckContext&)> check;

    const FieldInfo* field(std::string_view fieldName) const;
    const MethodInfo* method(std::string_view methodName) const;
};

// What a binding's text can give an operation with these arguments.
MethodArg textArgumentOf(const std::vector<ValueKind>& params);
// The text call of a typed operation: the text read as its one argument (an operation that takes none ignores it;
// one that takes what no text gives does nothing).
std::function<void(Component*, std::string_view)> textCall(const MethodInfo& info);
// A stream operation over declared fields; a name that is no streamable field of `cls` is a programming error and
// stops the program at start-up with the class and the name.
std::function<void(Component&, StateStream&)> streamOfFields(const ComponentClass& cls,
                                                             const std::vector<std::string>& fieldNames);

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
        MethodInfo info;
        info.name = std::move(name);
        info.call = [op](Component* c, std::string_view) { (static_cast<T*>(c)->*op)(); };
        info.callValues = [op](Component* c, std::span<const CallValue>) { (static_cast<T*>(c)->*op)(); };
        cls.methods.push_back(std::move(info));
        return *this;
    }
    // The operations a binding gives a number or a text: the text is parsed as before, and a call by value gives
    // the int, float or string itself.
    ClassBuilder& method(std::string name, void (T::*op)(int)) {
        MethodInfo info;
        info.name = std::move(name);
        info.arg = MethodArg::Int;
        info.params = {ValueKind::Int};
        info.call = [op](Component* c, std::string_view a) { (static_cast<T*>(c)->*op)(parseIntArgument(a)); };
        info.callValues = [op](Component* c, std::span<const CallValue> a) {
            (static_cast<T*>(c)->*op)(std::get<int32_t>(a[0]));
        };
        cls.methods.push_back(std::move(info));
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*op)(float)) {
        MethodInfo info;
        info.name = std::move(name);
        info.arg = MethodArg::Float;
        info.params = {ValueKind::Float};
        info.call = [op](Component* c, std::string_view a) { (static_cast<T*>(c)->*op)(parseFloatArgument(a)); };
        info.callValues = [op](Component* c, std::span<const CallValue> a) {
            (static_cast<T*>(c)->*op)(std::get<float>(a[0]));
        };
        cls.methods.push_back(std::move(info));
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*op)(std::string)) {
        MethodInfo info;
        info.name = std::move(name);
        info.arg = MethodArg::String;
        info.params = {ValueKind::String};
        info.call = [op](Component* c, std::string_view a) { (static_cast<T*>(c)->*op)(std::string(a)); };
        info.callValues = [op](Component* c, std::span<const CallValue> a) {
            (static_cast<T*>(c)->*op)(std::get<std::string>(a[0]));
        };
        cls.methods.push_back(std::move(info));
        return *this;
    }

    // An operation with typed arguments (bool, int, float, string, vector, rotation, int array), called by value;
    // with a single bool, int, float or string argument a binding's text reaches it too.
    template <class... A>
    requires(sizeof...(A) > 0 && (detail::CallArgument<A> && ...)) ClassBuilder& method(std::string name,
                                                                                        void (T::*op)(A...)) {
        MethodInfo info;
        info.name = std::move(name);
        info.params = {detail::ValueOf<std::remove_cvref_t<A>>::kind...};
        info.arg = textArgumentOf(info.params);
        info.callValues = [op](Component* c, std::span<const CallValue> args) {
            callUnpacked<A...>(static_cast<T*>(c), op, args, std::index_sequence_for<A...>{});
        };
        info.call = textCall(info);
        cls.methods.push_back(std::move(info));
        return *this;
    }

    // The component's stream operation: `op` sends each value when the stream is writing and receives them in the
    // same order when it is reading.
    ClassBuilder& stream(void (T::*op)(StateStream&)) {
        cls.stream = [op](Component& c, StateStream& s) { (static_cast<T&>(c).*op)(s); };
        return *this;
    }
    // The stream as a list of declared fields, in this order (each a bool, int, float, string or vector field).
    ClassBuilder& stream(std::vector<std::string> fieldNames) {
        cls.stream = streamOfFields(cls, fieldNames);
        return *this;
    }

    ClassBuilder& check(std::function<void(T&, CheckContext&)> fn) {
        cls.check = [fn](Component& c, CheckContext& ctx) { fn(static_cast<T&>(c), ctx); };
        return *this;
    }

    static int parseIntArgument(std::string_view a);
    static float parseFloatArgument(std::string_view a);

private:
    template <class... A, size_t... I>
    static void callUnpacked(T* c, void (T::*op)(A...), std::span<const CallValue> args, std::index_sequence<I...>) {
        (c->*op)(std::get<typename detail::ValueOf<std::remove_cvref_t<A>>::Stored>(args[I])...);
    }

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
