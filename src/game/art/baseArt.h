#pragma once
// The base discs: one per side, kind and fortification. The side shows in the colour, the kind in the
// gate emblem at the top (a keep for ground bases, wings for aerial ones) and the fortification in one to
// three crenellated walls. The centre stays flat because the population number is drawn over it.
#include "game/art/raster.h"

namespace crown::art {

enum class Side { neutral, player, enemy, outlander };
enum class BaseKind { ground, aerial };

constexpr int baseDiscSize = 256;

Rgba sideColour(Side side);
const char* sideWord(Side side);      // "neutral", "player", ...
const char* kindWord(BaseKind kind);  // "ground", "aerial"

Image makeBaseDisc(Side side, BaseKind kind, int fortification);

}  // namespace crown::art
