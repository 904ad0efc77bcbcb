#pragma once
// The columns' heading sheets: 6 x 6 frames, row 0 at the top, frame k in column k mod 6 and row k div 6.
// Frame k shows the column heading at 10k - 5 degrees (the middle of the yaws 10(k-1) to 10k it stands for;
// frame 0 stands for 350 to 360), turned clockwise from "up" on the map, as the top-down camera sees yaw.
// Drawn near-white so the column's tint gives it its side.
#include "game/art/raster.h"

namespace crown::art {

// Six whole-pixel cells of 170 a side, so no frame shares a pixel with the next.
constexpr int headingSheetSize = 1020;
constexpr int headingSheetColumns = 6;
constexpr int headingFrames = headingSheetColumns * headingSheetColumns;

enum class ColumnKind { ground, aerial };

// The heading, in degrees clockwise from up, that frame k shows.
float headingOfFrame(int frame);

Image makeHeadingSheet(ColumnKind kind);

}  // namespace crown::art
