#pragma once
// The game's own textures, every one drawn by code. One table names them all, with the size each comes
// out at; registering puts the generators in the texture library, which draws each one on first use (or reads
// it back from the cache of an earlier run).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/textureLibrary.h"

namespace crown {

struct TextureRecipe {
    std::string name;
    int width = 0;
    int height = 0;
    TextureLibrary::Generator make;
};

const std::vector<TextureRecipe>& gameTextureRecipes();
// What a texture is kept under in the cache between runs: everything its drawing depends on.
uint64_t textureCacheKey(const TextureRecipe& recipe);

// The textures, the soldiers' rigs and the castle parts' models.
void registerGameArt();

}  // namespace crown
