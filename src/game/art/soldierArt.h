#pragma once
// The battle ground's soldiers, made in code: one small rig per kind (body, head, two arms, two legs and a
// weapon) with its clips idle, run, attack, summon and die, registered in the engine's RigLibrary under the
// kind's name, which is also the name of the kind's drawn model.
//
// Every rig stands on its origin, feet at y = 0, facing +z; a metre is a unit.
#include <array>
#include <memory>
#include <string_view>

#include "platform/anim/skeleton.h"
#include "platform/render/skinnedModels.h"

namespace crown::art {

enum class SoldierKind { swordsman, archer, wizard, skeleton, heavy };
constexpr std::array<SoldierKind, 5> soldierKinds = {SoldierKind::swordsman, SoldierKind::archer, SoldierKind::wizard,
                                                     SoldierKind::skeleton, SoldierKind::heavy};
// "swordsman", "archer", "wizard", "skeleton", "heavy": the rig's and the model's name.
std::string_view soldierKindName(SoldierKind kind);

// The bones every soldier rig has, by these names.
constexpr std::array<std::string_view, 7> soldierBones = {"body", "legL", "legR", "head", "armL", "armR", "weapon"};

std::shared_ptr<const Rig> makeSoldierRig(SoldierKind kind);
// The kind's body, clothes and weapon in the rig's bind pose, skinned to its bones. Cloth in the side's colour
// is drawn white with full tint, so the material colour shows as it is.
std::shared_ptr<const SkinnedModel> makeSoldierModel(SoldierKind kind);

// Puts every soldier rig in RigLibrary and its model, of the same name, in ModelLibrary.
void registerSoldierRigs();

}  // namespace crown::art
