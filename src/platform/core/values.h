#pragma once
// Value types that component fields can hold besides numbers, texts and vectors.
#include <string>

#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace crown {

class Entity;
struct TemplateAsset;

// Look of a drawn thing. Renderers hold their own copy, so tinting one base leaves the others alone.
struct Material {
    std::string name;  // the library entry it came from, empty for inline materials
    Color color = Color::white();
    std::string texture;  // generated or loaded texture name; empty draws flat colour
    Vec2 textureOffset{0, 0};
    Vec2 textureScale{1, 1};
    bool operator==(const Material&) const = default;
};

// A template (entity blueprint) by name; resolved to the loaded asset on first use.
struct TemplateRef {
    std::string name;
    mutable const TemplateAsset* asset = nullptr;
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef& o) const { return name == o.name; }
};

// A button's click bound to an operation of a component: `target`'s `component`.`method`(argument).
struct MethodBinding {
    Ref<Entity> target;
    std::string component;
    std::string method;
    std::string argument;  // empty when the operation takes none
    bool empty() const { return method.empty(); }
    // Calls the bound operation; quietly does nothing when the target or the operation is gone.
    void invoke() const;
};

}  // namespace crown
