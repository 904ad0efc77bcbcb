#pragma once

namespace crown {

// Declares the online duel's components to the registry.
void registerDuelComponents();

}  // namespace crown
