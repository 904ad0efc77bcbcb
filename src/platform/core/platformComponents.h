#pragma once

namespace crown {

// Declares the engine's own components (cameras, renderers, colliders...) to the registry; safe to call twice.
void registerPlatformComponents();

}  // namespace crown
