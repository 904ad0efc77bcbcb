#pragma once
// Simple stand-in textures for the names the game's materials use, registered only where the TextureLibrary
// has no generator of its own, so the window build draws every side and column clearly from the start.
namespace crown {

void registerPlaceholderArt();

}  // namespace crown
