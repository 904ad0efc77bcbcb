#pragma once

namespace crown {

// Gives the engine's simulated adverts (the desktop's house adverts and the headless fake) the game's words.
void registerAdvertCopy();

}  // namespace crown
