#pragma once
// The menus' own pieces: the dark backdrop, the title banner, the loading spinner, the cover over a
// locked level and the gold seal of a level won fast. Menu text is light, so these stay dark behind it.
#include "game/art/raster.h"

namespace crown::art {

Image makeMenuBackground(int width, int height);
// A crimson banner with gold edges and swallowtail ends, for a gold title.
Image makeTitleBanner(int width, int height);
// A ring of dots fading round, to be turned while a scene loads.
Image makeSpinner(int size);
// A dark, see-through cover with a padlock, laid over a level button.
Image makeLockedCover(int width, int height);
// A plain gold seal for a short dark label.
Image makeGoldSeal(int size);

}  // namespace crown::art
