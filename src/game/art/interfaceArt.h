#pragma once
// The interface's art: wooden menu buttons, the parchment panels, the results panel with its badges and
// rank shields, the experience bar, the scan line, and plain images for fades and untextured quads.
#include "game/art/raster.h"

namespace crown::art {

constexpr int widePanelWidth = 1024, widePanelHeight = 256;
constexpr int resultsPanelWidth = 1024, resultsPanelHeight = 640;
constexpr int badgeSize = 256;
constexpr int rankSize = 256;
constexpr int rankCount = 6;
constexpr int barWidth = 256, barHeight = 32;

enum class ButtonLook { wood, pressed, parchment };
enum class BadgeMetal { gold, silver };

// Label text reads best in cream on the wooden looks and in dark ink on parchment. Sized to the button's
// own shape, so its rounded corners stay round.
Image makeButton(ButtonLook look, int width, int height);
// A wooden button with an arrow pointing back at its left end.
Image makeBackButton(int width, int height);
Image makeWidePanel();
Image makeResultsPanel();
Image makeBadge(BadgeMetal metal);
// Ranks 0 to 5: a shield with more marks the higher the rank.
Image makeRankShield(int rank);
Image makeExperienceBar();
Image makeScanLine();

}  // namespace crown::art
