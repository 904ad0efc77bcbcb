#pragma once
// A troop column carrying units from one base to another: it walks its path (or flies straight), then
// reinforces, attacks or captures the destination and counts the match statistics.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

class troopMover : public crown::Component {
    CROWN_COMPONENT(troopMover)
public:
    enum class troopSide : int32_t { player, enemy, outlander };
    enum class troopType : int32_t { ground, aerial };

    // Set by the creator right after spawning.
    crown::Ref<crown::Entity> destination;
    crown::Ref<crown::Entity> startPoint;
    crown::Ref<crown::Entity> pathToFollow;  // none for aerial columns and when no path was found
    std::vector<crown::Ref<crown::Entity>> waypoints;
    float speed = 0;
    int32_t troopPower = 0;
    troopSide troopAlliance = troopSide::player;
    troopType troopAppliance = troopType::ground;

    // Template data.
    crown::Ref<crown::Entity> troopNumberIndicator;
    crown::Ref<crown::Entity> troopBody;
    crown::Ref<crown::Entity> rotationDummy;
    crown::Ref<crown::Entity> smokeFX;
    crown::Ref<crown::Entity> trailFX_L;
    crown::Ref<crown::Entity> trailFX_R;
    crown::TemplateRef baseCaptureFx;
    crown::TemplateRef retreatFX;
    std::vector<crown::Material> troopMaterials;  // 0 ground, 1 aerial

    // The heading sheet: 6 x 6 frames, each covering 10 degrees of yaw.
    static constexpr int32_t sheetTiles = 6;
    static constexpr float groundHeight = 0.21f;
    static constexpr float aerialHeight = 0.25f;

    void start() override;
    void update() override;
    void fixedUpdate() override;

    // One movement step; the physics tick calls it with the column's type, the sheet size and its height.
    void setupTroopsMovement(troopType _type, int32_t _xTiles, int32_t _yTiles, float _yOffset);
    void unloadAndDestroy(crown::Entity* _targetBase);
    void resolvePostAttack(crown::Entity* _dest, int32_t _attPower, int32_t _defenceMutliplyer,
                           const std::string& _newName, const std::string& _newType);
    // The floating "N Killed in Retreat!" above a base that was attacked while its good retreat was open.
    void spawnRetreatText(crown::Entity* _base, int32_t _killed);
    static void showUnitsInsideBaseForGlance(crown::Entity* _destinationBase);
    static void updateBaseMaterial(crown::Entity* _targetBase, int32_t _level);
    static crown::Entity* getPath(crown::Entity* _end, crown::Entity* _start);

    // Frame of the heading sheet for a yaw in degrees: frame 0 covers 350 to 360, frame k 10(k-1) to 10k.
    static int32_t frameForYaw(float yawDegrees, int32_t frameCount);
    // The yaw in degrees, in [0, 360), of a look along `heading`: what turning the rotation dummy towards it
    // would read back.
    static float yawOf(crown::Vec3 heading);
    // "Player", "Enemy" or "Outlander": the word a base captured by this side carries in its name.
    static const char* sideWord(troopSide side);

    bool isActiveToMove() const { return activeToMove; }
    int32_t currentWaypoint() const { return targetwaypoint; }

private:
    crown::Ref<crown::Entity> globalTouchManagerGO;
    bool activeToMove = false;
    float waypointRadius = 0.1f;
    bool faceHeading = true;
    float damping = 16;
    crown::Vec3 currentHeading;
    crown::Vec3 moveDirection;
    int32_t targetwaypoint = 0;
    // Sprite frame of the 6 x 6 heading sheet.
    int32_t index = 0;
    crown::Vec2 size;
    float uIndex = 0;
    float vIndex = 0;
    crown::Vec2 offset;
    // What the label shows now, so that it is written only when the power or the label changes.
    const crown::Entity* shownOn = nullptr;
    int32_t shownPower = 0;
    // The body shows frame `index` of the sheet; false until it is written after the body got its material.
    bool frameShown = false;
    static constexpr float minHeadingSquared = 1e-12f;

    crown::Routine prepareToMarch();
    void prepareLook();
    bool followsPath(troopType type) const;
    crown::Entity* currentTarget(troopType type) const;
    void faceSprite(int32_t xTiles, int32_t yTiles);
    bool reachedTarget(troopType type);
    void showPower();
    void clearSelectionIfLastTapped(crown::Entity* base);
};
