/*
 * Runs classOf once for each component type of the battle ground named here and drops the results,
 * so the calls matter only for their effect.
 */
#include "battleground/battlegroundComponents.h"

#include "battleground/Arrow.h"
#include "battleground/CamController.h"
#include "battleground/CameraBorderRestrict.h"
#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/DeleteParticles.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "battleground/Settings.h"
#include "battleground/WalkArea.h"
#include "battleground/archer.h"
#include "battleground/dragUI.h"

namespace crown {

void registerBattlegroundComponents() {
    classOf<Character>();
    classOf<archer>();
    classOf<Arrow>();
    classOf<WalkArea>();
    classOf<DeleteParticles>();
    classOf<Manager>();
    classOf<CharacterManager>();
    classOf<Castle>();
    classOf<Mobile>();
    classOf<CamController>();
    // The leading :: takes Settings from the global namespace; a bare name would find a
    // crown::Settings first if one were declared.
    classOf<::Settings>();
    classOf<CameraBorderRestrict>();
    classOf<dragUI>();
}

}  // namespace crown
