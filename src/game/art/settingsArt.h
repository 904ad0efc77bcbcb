#pragma once
// The settings menu's pictures.
#include "game/art/raster.h"

namespace crown::art {

constexpr int gearIconSize = 128;

// The gear that opens the settings menu: an iron cog with eight teeth, lit from the upper left, on clear ground
// so that it sits on any button.
Image makeGearIcon();

}  // namespace crown::art
