#pragma once

namespace crown {

// Declares the advert components to the registry.
void registerAdComponents();

}  // namespace crown
