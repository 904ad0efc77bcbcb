#pragma once
// One player's castle in the online duel, on both devices: the side's gold and troop buttons, deploying soldiers
// on the own half, the breakable parts and their strengths, the strength bars, kill notices and the end of the
// duel with its results panel; and, with the rectangle selector beside it, selection, move orders and the bomb.
// What a copy does depends on whether its network view is this device's and whether this device is the master.
#include <cstdint>
#include <string>
#include <vector>

#include "battleground/CharacterManager.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {
class NetworkView;
class StateStream;
struct RaycastHit;
}  // namespace crown

class GameUI;
class BoxSelectUnits;
class Unit;

// One breakable part of a castle: the intact part (a direct child of the castle with a collider), the broken
// remains spawned where it falls, its hit points and whether it has fallen.
struct CastlePart {
    crown::Ref<crown::Entity> castlePart;
    crown::TemplateRef fractured;
    float strength = 0;
    bool destroyed = false;

    static void declare(crown::RecordBuilder<CastlePart>& b);
};

class CastleMultiplayer : public crown::Component {
    CROWN_COMPONENT(CastleMultiplayer)
public:
    // This device's own castle; set when it is created, cleared when a world starts.
    static crown::Ref<crown::Entity> LocalCastle;
    static void resetShared();

    // ---- Set on the castle template -------------------------------------------------------------------------
    std::vector<Troop> troops;
    std::vector<CastlePart> castleParts;
    crown::TemplateRef skeleton;
    float maxGold = 1000;
    float goldDelay = 1;
    float goldAmount = 25;
    crown::TemplateRef spawnEffect;
    bool ownHalfOnly = true;
    bool highlightSelectedButton = true;
    crown::Color buttonHighlight{1, 0.84f, 0.2f, 1};
    float bombLoadingSpeed = 0.05f;
    float bombRange = 10;
    crown::TemplateRef bombExplosion;
    std::string clientCastle = "Client Castle";
    std::string masterClientCastle = "Master Castle";
    std::string clientUnit = "Client Unit";
    std::string masterClientUnit = "Master Unit";
    crown::Color clientColor{0, 0, 1, 1};
    crown::Color masterClientColor{1, 0, 0, 1};
    crown::Color loseColor{0.6f, 0.1f, 0.06f, 1};
    crown::Color victoryColor{0.1f, 0.5f, 0.15f, 1};
    std::string toggleSelectionMode = "S";  // key names ("S", "X", "Escape", ...)
    std::string clearSelection = "X";
    crown::TemplateRef spawnCircle;

    // ---- Run-time state ---------------------------------------------------------------------------------------
    bool master = false;
    crown::Ref<GameUI> gameUI;
    crown::Ref<BoxSelectUnits> boxSelection;
    float masterCastleStrengthStart = 0;
    float clientCastleStrengthStart = 0;
    float masterCastleStrength = 0;
    float clientCastleStrength = 0;
    float lastMasterCastleStrength = 0;
    float lastClientCastleStrength = 0;
    float strengthbarSpeedMaster = 0;
    float strengthbarSpeedClient = 0;
    float lastSerializeTime = 0;
    int32_t selectedUnit = 0;
    float gold = 0;
    float battleDuration = 0;
    int32_t masterKills = 0;
    int32_t clientKills = 0;
    float clickTime = 0;
    float bombProgress = 0;
    bool battleEnded = false;
    bool selectionMode = false;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // ---- The duel ---------------------------------------------------------------------------------------------
    void Initialize();
    void AddGold();
    void TrySpawn();
    bool CanSpawn(float xPos);
    void SpawnUnit(crown::Vec3 position, bool masterClient, int32_t selected);
    void ClientSpawn(crown::Vec3 position, int32_t selected);
    void SelectUnit(int unit);
    void UpdateUnitButtons();
    void AttackCastle(crown::Entity* castlePart, float damage);
    void CheckCastle(int32_t castlePartIndex);
    void DestroyCastlePart(int32_t castlePartIndex);
    float TotalStrength() const;
    void CollectCastleStrengths(bool initialization);
    void DestroyUnit(crown::Entity* unit, const std::string& type, const crown::TemplateRef& dieEffect);
    void UnitKilled(const std::string& tag, const std::string& type);
    void KillNotification(const std::string& unitType);
    void ClientKillNotification(const std::string& type);
    void EndBattle(bool masterWon);
    void EndBattleLocally(float duration, bool masterWon, int32_t masterKills, int32_t clientKills);
    void EndBattleClient(float duration, bool masterWon, int32_t masterKills, int32_t clientKills);
    void Disconnect();
    void EstimateCastleStrength(float strengthMasterCastle, float strengthClientCastle);

    // ---- Selection, move orders and the bomb ------------------------------------------------------------------
    void ChangeSelectionMode();
    void ClearSelection();
    std::vector<Unit*> SelectedUnits() const;
    void MoveSelected(crown::Vec3 targetPosition, const std::vector<Unit*>& units);
    void MoveSelectedRPC(crown::Vec3 targetPosition, const std::vector<int32_t>& ids);
    crown::Vec3 MousePositionInWorld(bool groundOnly) const;
    bool CompareTag(const std::string& tag) const;
    void CheckSelectionModeLabel();
    void PlaceBomb();
    void UpdateBombRange();
    void SpawnBombMaster(crown::Vec3 position);
    void SpawnBomb(crown::Vec3 spawnPosition, const std::string& targetTag);
    void BombRPC(crown::Vec3 position);

    // The strength stream: written by the master's own castle, read by the client on its copy of it.
    void serializeStrengths(crown::StateStream& stream);

    // Whether this device's room service owns the castle's network view.
    bool isOwn() const;
    // The master's castle: own on the master, the other one on the client.
    bool isMasterCastle() const;

    // The master's own count of the client's gold and bomb charge, kept on its copy of the client's castle.
    float clientGold = 0;
    float clientBombCharge = 0;

private:
    // What the master refuses from the client, each logged once per duel.
    enum class Refusal : uint8_t { troopIndex, position, side, gold, moveTarget, moveId, bombPosition, bombEarly };

    void colorFlags();
    void buildTroopButtons();
    void runLocalInput();
    void runStrengthDisplay();
    void giveMoveOrder();
    void chargeBomb();
    void dropBomb(const crown::RaycastHit& hit, bool hitSomething);
    crown::Routine GoldWarning();
    crown::Routine WrongSideWarning(int side);
    crown::Routine SelectionModeReminder();
    crown::Routine WatchClient();
    bool acceptClientSpawn(crown::Vec3 position, int32_t selected);
    void refuse(Refusal kind, const std::string& why);
    crown::NetworkView* view() const;
    bool mobileControlsPresent() const;
    bool pointerOverInterface() const;

    uint32_t refusalsLogged = 0;
    std::vector<CastleMultiplayer*> fallen;  // kept between ticks to spare the allocation
};
