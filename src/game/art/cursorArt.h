#pragma once
// The battle ground's mouse pointers. Both point with their top-left pixel, so the hot spot is the corner.
#include "game/art/raster.h"

namespace crown::art {

constexpr int cursorSize = 32;

// Deploy mode: a sword held point first towards the top-left corner.
Image makeDeployCursor();
// Selection mode: an arrow with a dashed selection box at its heel.
Image makeSelectCursor();

}  // namespace crown::art
