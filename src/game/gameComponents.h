#pragma once

namespace crown {

// Declares every component class of the game (and the engine's) to the registry, so scenes can name them.
void registerGameComponents();

}  // namespace crown
