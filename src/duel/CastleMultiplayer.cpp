#include "duel/CastleMultiplayer.h"

#include "duel/BoxSelectUnits.h"
#include "duel/GameUI.h"
#include "platform/core/stateStream.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/scene/checker.h"

crown::Ref<crown::Entity> CastleMultiplayer::LocalCastle;

void CastleMultiplayer::resetShared() {
    LocalCastle = nullptr;
}

void CastlePart::declare(crown::RecordBuilder<CastlePart>& b) {
    b.field("castlePart", &CastlePart::castlePart)
        .field("fractured", &CastlePart::fractured)
        .field("strength", &CastlePart::strength)
        .field("destroyed", &CastlePart::destroyed);
}

void CastleMultiplayer::declare(crown::ClassBuilder<CastleMultiplayer>& b) {
    b.field("troops", &CastleMultiplayer::troops)
        .field("castleParts", &CastleMultiplayer::castleParts)
        .field("skeleton", &CastleMultiplayer::skeleton)
        .field("maxGold", &CastleMultiplayer::maxGold)
        .field("goldDelay", &CastleMultiplayer::goldDelay)
        .field("goldAmount", &CastleMultiplayer::goldAmount)
        .field("spawnEffect", &CastleMultiplayer::spawnEffect)
        .field("ownHalfOnly", &CastleMultiplayer::ownHalfOnly)
        .field("highlightSelectedButton", &CastleMultiplayer::highlightSelectedButton)
        .field("buttonHighlight", &CastleMultiplayer::buttonHighlight)
        .field("bombLoadingSpeed", &CastleMultiplayer::bombLoadingSpeed)
        .field("bombRange", &CastleMultiplayer::bombRange)
        .field("bombExplosion", &CastleMultiplayer::bombExplosion)
        .field("clientCastle", &CastleMultiplayer::clientCastle)
        .field("masterClientCastle", &CastleMultiplayer::masterClientCastle)
        .field("clientUnit", &CastleMultiplayer::clientUnit)
        .field("masterClientUnit", &CastleMultiplayer::masterClientUnit)
        .field("clientColor", &CastleMultiplayer::clientColor)
        .field("masterClientColor", &CastleMultiplayer::masterClientColor)
        .field("loseColor", &CastleMultiplayer::loseColor)
        .field("victoryColor", &CastleMultiplayer::victoryColor)
        .field("toggleSelectionMode", &CastleMultiplayer::toggleSelectionMode)
        .field("clearSelection", &CastleMultiplayer::clearSelection)
        .field("spawnCircle", &CastleMultiplayer::spawnCircle)
        .method("Initialize", &CastleMultiplayer::Initialize)
        .method("AddGold", &CastleMultiplayer::AddGold)
        .method("SelectUnit", &CastleMultiplayer::SelectUnit)
        .method("ClientSpawn", &CastleMultiplayer::ClientSpawn)
        .method("DestroyCastlePart", &CastleMultiplayer::DestroyCastlePart)
        .method("ClientKillNotification", &CastleMultiplayer::ClientKillNotification)
        .method("EndBattleClient", &CastleMultiplayer::EndBattleClient)
        .method("Disconnect", &CastleMultiplayer::Disconnect)
        .method("MoveSelectedRPC", &CastleMultiplayer::MoveSelectedRPC)
        .method("BombRPC", &CastleMultiplayer::BombRPC)
        .method("ChangeSelectionMode", &CastleMultiplayer::ChangeSelectionMode)
        .method("ClearSelection", &CastleMultiplayer::ClearSelection)
        .method("PlaceBomb", &CastleMultiplayer::PlaceBomb)
        .stream(&CastleMultiplayer::serializeStrengths)
        .check([](CastleMultiplayer& c, crown::CheckContext& ctx) {
            for (const char* key : {"toggleSelectionMode", "clearSelection"}) {
                const std::string& name = key[0] == 't' ? c.toggleSelectionMode : c.clearSelection;
                if (crown::keyFromName(name) == crown::Key::None) ctx.fail(key, "\"" + name + "\" is not a key name");
            }
            for (size_t i = 0; i < c.troops.size(); ++i)
                if (c.troops[i].deployableTroops.empty())
                    ctx.fail("troops[" + std::to_string(i) + "].deployableTroops", "a troop needs a soldier template");
            for (size_t i = 0; i < c.castleParts.size(); ++i) {
                const CastlePart& part = c.castleParts[i];
                const std::string where = "castleParts[" + std::to_string(i) + "]";
                if (!part.castlePart) ctx.fail(where + ".castlePart", "a part needs its entity");
                if (part.strength <= 0) ctx.fail(where + ".strength", "a part needs a strength above 0");
            }
            if (c.maxGold <= 0 || c.goldDelay <= 0 || c.goldAmount <= 0)
                ctx.fail("maxGold", "gold needs a cap, a delay and an amount above 0");
        });
}

void CastleMultiplayer::awake() {}
void CastleMultiplayer::start() {}
void CastleMultiplayer::update() {}
void CastleMultiplayer::onDestroy() {}
bool CastleMultiplayer::isOwn() const {
    return false;
}
bool CastleMultiplayer::isMasterCastle() const {
    return false;
}
void CastleMultiplayer::Initialize() {}
void CastleMultiplayer::AddGold() {}
void CastleMultiplayer::TrySpawn() {}
bool CastleMultiplayer::CanSpawn(float) {
    return false;
}
void CastleMultiplayer::SpawnUnit(crown::Vec3, bool, int32_t) {}
void CastleMultiplayer::ClientSpawn(crown::Vec3, int32_t) {}
void CastleMultiplayer::SelectUnit(int) {}
void CastleMultiplayer::UpdateUnitButtons() {}
void CastleMultiplayer::AttackCastle(crown::Entity*, float) {}
void CastleMultiplayer::CheckCastle(int32_t) {}
void CastleMultiplayer::DestroyCastlePart(int32_t) {}
float CastleMultiplayer::TotalStrength() const {
    return 0;
}
void CastleMultiplayer::CollectCastleStrengths(bool) {}
void CastleMultiplayer::DestroyUnit(crown::Entity*, const std::string&, const crown::TemplateRef&) {}
void CastleMultiplayer::UnitKilled(const std::string&, const std::string&) {}
void CastleMultiplayer::KillNotification(const std::string&) {}
void CastleMultiplayer::ClientKillNotification(const std::string&) {}
void CastleMultiplayer::EndBattle(bool) {}
void CastleMultiplayer::EndBattleLocally(float, bool, int32_t, int32_t) {}
void CastleMultiplayer::EndBattleClient(float, bool, int32_t, int32_t) {}
void CastleMultiplayer::Disconnect() {}
void CastleMultiplayer::EstimateCastleStrength(float, float) {}
void CastleMultiplayer::ChangeSelectionMode() {}
void CastleMultiplayer::ClearSelection() {}
std::vector<Unit*> CastleMultiplayer::SelectedUnits() const {
    return {};
}
void CastleMultiplayer::MoveSelected(crown::Vec3, const std::vector<Unit*>&) {}
void CastleMultiplayer::MoveSelectedRPC(crown::Vec3, const std::vector<int32_t>&) {}
crown::Vec3 CastleMultiplayer::MousePositionInWorld(bool) const {
    return {};
}
bool CastleMultiplayer::CompareTag(const std::string&) const {
    return false;
}
void CastleMultiplayer::CheckSelectionModeLabel() {}
void CastleMultiplayer::PlaceBomb() {}
void CastleMultiplayer::UpdateBombRange() {}
void CastleMultiplayer::SpawnBombMaster(crown::Vec3) {}
void CastleMultiplayer::SpawnBomb(crown::Vec3, const std::string&) {}
void CastleMultiplayer::BombRPC(crown::Vec3) {}
void CastleMultiplayer::serializeStrengths(crown::StateStream&) {}
void CastleMultiplayer::colorFlags() {}
void CastleMultiplayer::buildTroopButtons() {}
void CastleMultiplayer::runLocalInput() {}
void CastleMultiplayer::runStrengthDisplay() {}
void CastleMultiplayer::giveMoveOrder() {}
void CastleMultiplayer::chargeBomb() {}
void CastleMultiplayer::dropBomb(const crown::RaycastHit&, bool) {}
crown::Routine CastleMultiplayer::GoldWarning() {
    co_return;
}
crown::Routine CastleMultiplayer::WrongSideWarning(int) {
    co_return;
}
crown::Routine CastleMultiplayer::SelectionModeReminder() {
    co_return;
}
crown::Routine CastleMultiplayer::WatchClient() {
    co_return;
}
bool CastleMultiplayer::acceptClientSpawn(crown::Vec3, int32_t) {
    return false;
}
void CastleMultiplayer::refuse(Refusal, const std::string&) {}
crown::NetworkView* CastleMultiplayer::view() const {
    return nullptr;
}
bool CastleMultiplayer::mobileControlsPresent() const {
    return false;
}
bool CastleMultiplayer::pointerOverInterface() const {
    return false;
}
