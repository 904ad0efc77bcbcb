/*
 * Calls classOf once for each campaign component type, behind a function whose own header names
 * none of them, so a caller need not include the component headers. The results are dropped, so
 * the calls matter only for what classOf does when run for a type. Each component header included
 * here has one matching call.
 */
#include "campaign/campaignComponents.h"

#include "campaign/AnimatedTextureUV.h"
#include "campaign/CloudMover.h"
#include "campaign/DESTROY.h"
#include "campaign/DestroyDelayed.h"
#include "campaign/FXCreator.h"
#include "campaign/FxSoundPlayer.h"
#include "campaign/InputManager.h"
#include "campaign/ScanLineMover.h"
#include "campaign/SensitiveJoystick.h"
#include "campaign/SimpleRotation.h"
#include "campaign/Timestop.h"
#include "campaign/baseManager.h"
#include "campaign/camrotate.h"
#include "campaign/endlessManager.h"
#include "campaign/enemyMastermind.h"
#include "campaign/followTarget.h"
#include "campaign/gameManager.h"
#include "campaign/globalFloatingTextManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/levelGoldTime.h"
#include "campaign/outlanderMastermind.h"
#include "campaign/pathManager.h"
#include "campaign/resetMaterialColor.h"
#include "campaign/sceneGraph.h"
#include "campaign/sirenPlaneManager.h"
#include "campaign/stone.h"
#include "campaign/troopAudioManager.h"
#include "campaign/troopMover.h"
#include "campaign/waveCircleManager.h"

namespace crown {

// A new component needs its header above and a call here; the include alone runs nothing for the
// type.
void registerCampaignComponents() {
    classOf<enemyMastermind>();
    classOf<endlessManager>();
    classOf<outlanderMastermind>();
    classOf<InputManager>();
    classOf<levelGoldTime>();
    classOf<globalFloatingTextManager>();
    classOf<FXCreator>();
    classOf<CloudMover>();
    classOf<troopAudioManager>();
    classOf<sirenPlaneManager>();
    classOf<waveCircleManager>();
    classOf<AnimatedTextureUV>();
    // This covers DESTROY alone: DestroyDelayed is a distinct type and needs its own call below.
    classOf<DESTROY>();
    classOf<camrotate>();
    classOf<SensitiveJoystick>();
    classOf<ScanLineMover>();
    classOf<SimpleRotation>();
    classOf<followTarget>();
    classOf<resetMaterialColor>();
    classOf<stone>();
    classOf<DestroyDelayed>();
    classOf<FxSoundPlayer>();
    classOf<sceneGraph>();
    classOf<pathManager>();
    classOf<baseManager>();
    classOf<troopMover>();
    classOf<globalTouchManager>();
    classOf<gameManager>();
    // The calls don't follow the order of the includes, so match the two lists by name.
    classOf<Timestop>();
}

}  // namespace crown
