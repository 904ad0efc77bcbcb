#pragma once
// Simple stand-in textures for the names the game's materials use, registered only where the TextureLibrary
// has no generator of its own, so the window build draws every side and column clearly from the start.
#include <string_view>

#include "platform/render/textureLibrary.h"

namespace crown {

void registerPlaceholderArt();
// The stand-in for one name, whether or not it is registered; empty for a name it has none for.
Image placeholderTexture(std::string_view name);

}  // namespace crown
