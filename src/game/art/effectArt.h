#pragma once
// The battlefield's effects: clouds, the selection ring and wave marker, the selected-units bubble, the
// capture flash, explosions and small particles. Drawn white where a material tints them.
#include "game/art/raster.h"

namespace crown::art {

constexpr int cloudWidth = 512, cloudHeight = 256;
constexpr int ringSize = 256;
constexpr int bubbleSize = 128;
constexpr int flashSize = 256;
constexpr int explosionFrameSize = 128;
constexpr int explosionSheetSide = 4;  // frames across and down; row 0 at the top
constexpr int explosionSheetSize = explosionFrameSize * explosionSheetSide;
constexpr int particleSize = 64;
constexpr int smokeSize = 128;

Image makeCloud();
Image makeSelectionRing();
Image makeWaveMarker();
Image makeUnitBubble();
Image makeCaptureFlash();
// One moment of the blast, for single-sprite use.
Image makeExplosion();
// The blast from flash to smoke over 16 frames, read left to right, top to bottom.
Image makeExplosionSheet();
Image makeParticle();
Image makeSpark();
Image makeSmokePuff();

}  // namespace crown::art
