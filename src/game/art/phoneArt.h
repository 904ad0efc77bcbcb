#pragma once
// The battle ground's phone controls: round buttons that sit over the field, drawn light so that a tint
// (the deploy switch turns red while it is on) shows in their colour.
#include "game/art/raster.h"

namespace crown::art {

constexpr int phoneButtonSize = 128;

enum class ArrowWay { up, down, left, right };

// A dark disc with a cream arrow: the camera moves that way while it is held.
Image makeCameraArrow(ArrowWay way);
// A sword over a plus: taps on the field deploy the chosen unit.
Image makeDeployUnits();
// Selection mode's two meanings: a dashed box round three soldiers (draw a selection), and the soldiers
// marching along an arrow to a flag (order a move).
Image makeSelectUnits();
Image makeMoveUnits();

}  // namespace crown::art
