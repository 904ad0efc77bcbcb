#pragma once
// The unit shop's art: a portrait of each unit kind on a wooden button (its deploy and shop buttons) and the gem
// that the shop's prices and awards are counted in.
#include <string_view>

#include "game/art/raster.h"

namespace crown::art {

constexpr int portraitWidth = 320, portraitHeight = 288;
constexpr int gemSize = 128;

enum class UnitKind { swordsman, archer, skeleton, wizard, heavy };
constexpr UnitKind unitKinds[] = {UnitKind::swordsman, UnitKind::archer, UnitKind::skeleton, UnitKind::wizard,
                                  UnitKind::heavy};
// "swordsman", "archer", ...: the texture of a kind is "unit_" followed by this.
std::string_view unitKindWord(UnitKind kind);

Image makeUnitPortrait(UnitKind kind);
Image makeGem();

}  // namespace crown::art
