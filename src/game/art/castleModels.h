#pragma once
// The battle ground's castles, made in code: each part kind is one rigid model (a single bone) of dressed
// stone, registered in the engine's ModelLibrary under the kind's name. Roofs, banners and flags are drawn
// white with full tint, so the material colour of the part's renderer paints them in its side's colour while
// the stone keeps its own.
//
// Every part stands on its origin, its foot at y = 0, its face (the gate's door) towards +z; a metre is a unit.
//   castle_wall    a curtain wall 8 long (along x), 1.6 thick and 4.5 high, crenellated on both edges
//   castle_tower   a round tower of radius 2, 7 high to its battlements, under a pointed roof and a flag
//   castle_gate    a gatehouse 7 wide and 6 high with an arched wooden door, banners and two turrets
//   castle_keep    a square keep 7 by 7 and 9 high with corner turrets, roofs and a flag
//   castle_rubble  a low heap of broken stone about 4 across, what is left where a part fell
#include <array>
#include <memory>
#include <string_view>

#include "platform/render/skinnedModels.h"

namespace crown::art {

enum class CastlePart { wall, tower, gate, keep, rubble };
constexpr std::array<CastlePart, 5> castleParts = {CastlePart::wall, CastlePart::tower, CastlePart::gate,
                                                   CastlePart::keep, CastlePart::rubble};
std::string_view castleModelName(CastlePart part);

std::shared_ptr<const SkinnedModel> makeCastleModel(CastlePart part);

// Puts every castle part's model in ModelLibrary under its name.
void registerCastleModels();

}  // namespace crown::art
