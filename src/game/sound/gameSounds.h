#pragma once
// The game's own sounds and music, every one synthesised. One table names them all with their length
// and whether they loop; registering puts the generators in the clip library, which renders each clip
// the first time it is played.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/clipLibrary.h"

namespace crown {

struct ClipRecipe {
    std::string name;
    double seconds = 0;
    bool loop = false;   // loops join end to start; one-shots fade in and out
    std::string sameAs;  // when set, the library copies that clip instead of making this one again
    ClipLibrary::Generator make;
    uint64_t cacheKey = 0;  // what the clip is kept under between runs; 0 for copies, which are not kept
};

const std::vector<ClipRecipe>& gameClipRecipes();

void registerGameSounds();

}  // namespace crown
