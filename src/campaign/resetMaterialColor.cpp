/*
 * Overwrites the tint once at start; an entity without a mesh renderer of its own is left alone.
 */
#include "campaign/resetMaterialColor.h"

#include "platform/core/entity.h"
#include "platform/render/renderers.h"

void resetMaterialColor::declare(crown::ClassBuilder<resetMaterialColor>&) {}

void resetMaterialColor::start() {
    if (crown::MeshRenderer* r = entity().get<crown::MeshRenderer>()) r->material.color = crown::Color::white();
}
