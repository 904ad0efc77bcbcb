#pragma once
// The campaign battlefield: an old parchment map with faint hand-inked grass, trees and hills. Kept light
// and quiet so bases and columns stand out; the ground material's colour tints it.
#include "game/art/raster.h"

namespace crown::art {

constexpr int fieldWidth = 1024, fieldHeight = 640;

Image makeCampaignGround();

}  // namespace crown::art
