#include "campaign/troopMover.h"

#include <cmath>
#include <string>

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/globalFloatingTextManager.h"
#include "campaign/globalTouchManager.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/renderers.h"

using crown::Entity;
using crown::Ref;
using crown::Vec3;

namespace {

// Columns wait a moment before marching so that their creator has filled them in and the base below has
// drawn its units out.
constexpr double marchDelaySeconds = 0.05;
constexpr float groundBodyScale = 1.15f;
constexpr float aerialBodyScale = 0.85f;
constexpr crown::Color playerColour{0.5f, 0.5f, 0.5f, 1};
constexpr crown::Color enemyColour{1, 0, 0, 1};
constexpr crown::Color outlanderColour{1, 0.6f, 0, 1};
constexpr float degreesPerFrame = 10;
constexpr float retreatTextTilt = 90;
constexpr int lastCapturedNameNumber = 99999;

using baseSide = baseManager::baseSide;
using baseType = baseManager::baseType;

baseManager* baseOf(const Entity* e) {
    return e ? e->get<baseManager>() : nullptr;
}

baseSide ownSideOf(troopMover::troopSide side) {
    switch (side) {
        case troopMover::troopSide::player:
            return baseSide::captured;
        case troopMover::troopSide::enemy:
            return baseSide::enemy;
        case troopMover::troopSide::outlander:
            return baseSide::outlander;
    }
    return baseSide::captured;
}

bool sameType(troopMover::troopType column, baseType base) {
    return (column == troopMover::troopType::aerial) == (base == baseType::aerial);
}

// Half of a column, rounded up, as whole units.
int32_t halfRoundedUp(int32_t units) {
    return static_cast<int32_t>(std::ceil(units / 2.0));
}

// Columns travel at their own drawn height above the map, so only the distance across the map counts.
Vec3 atHeight(Vec3 p, float height) {
    return {p.x, height, p.z};
}

void setShown(const Ref<Entity>& e, bool shown) {
    if (e) e->setActive(shown);
}

crown::MeshRenderer* rendererOf(const Ref<Entity>& e) {
    return e ? e->get<crown::MeshRenderer>() : nullptr;
}

}  // namespace

void troopMover::declare(crown::ClassBuilder<troopMover>& b) {
    b.field("destination", &troopMover::destination)
        .field("startPoint", &troopMover::startPoint)
        .field("pathToFollow", &troopMover::pathToFollow)
        .field("waypoints", &troopMover::waypoints)
        .field("speed", &troopMover::speed)
        .field("troopPower", &troopMover::troopPower)
        .field("troopAlliance", &troopMover::troopAlliance, {"player", "enemy", "outlander"})
        .field("troopAppliance", &troopMover::troopAppliance, {"ground", "aerial"})
        .field("troopNumberIndicator", &troopMover::troopNumberIndicator)
        .field("troopBody", &troopMover::troopBody)
        .field("rotationDummy", &troopMover::rotationDummy)
        .field("smokeFX", &troopMover::smokeFX)
        .field("trailFX_L", &troopMover::trailFX_L)
        .field("trailFX_R", &troopMover::trailFX_R)
        .field("baseCaptureFx", &troopMover::baseCaptureFx)
        .field("retreatFX", &troopMover::retreatFX)
        .field("troopMaterials", &troopMover::troopMaterials);
}

// ---- Lifecycle ------------------------------------------------------------------------------------------

void troopMover::start() {
    startRoutine(prepareToMarch());
}

crown::Routine troopMover::prepareToMarch() {
    co_await crown::waitSeconds(marchDelaySeconds);
    activeToMove = true;
    globalTouchManagerGO = world().findWithTag("GlobalTouchManager");
    showPower();
    currentHeading = entity().forward();
    if (troopAppliance == troopType::ground && pathToFollow) {
        waypoints.clear();
        waypoints.reserve(pathToFollow->children().size());
        for (Entity* waypoint : pathToFollow->children()) waypoints.push_back(waypoint);
        targetwaypoint = 0;
        if (waypoints.empty()) {
            crown::Log::write("No waypoints on " + entity().name());
            // The column stays where it is for good; the match monitor still counts it as moving.
            setEnabled(false);
        }
    }
    prepareLook();
}

void troopMover::prepareLook() {
    bool aerial = troopAppliance == troopType::aerial;
    frameShown = false;  // the material below comes with its own offset
    if (crown::MeshRenderer* body = rendererOf(troopBody)) {
        size_t entry = aerial ? 1 : 0;
        if (entry < troopMaterials.size()) body->material = troopMaterials[entry];
        switch (troopAlliance) {
            case troopSide::player:
                body->material.color = playerColour;
                break;
            case troopSide::enemy:
                body->material.color = enemyColour;
                break;
            case troopSide::outlander:
                body->material.color = outlanderColour;
                break;
        }
    }
    if (troopBody) troopBody->setLocalScale(troopBody->localScale() * (aerial ? aerialBodyScale : groundBodyScale));
    setShown(smokeFX, !aerial);
    setShown(trailFX_L, aerial);
    setShown(trailFX_R, aerial);
}

void troopMover::update() {
    showPower();
    if (troopPower <= 0) world().destroy(&entity());
}

void troopMover::showPower() {
    Entity* label = troopNumberIndicator.get();
    if (!label) return;
    // The label is written when the power or the label changes, not looked up and rewritten every tick.
    if (label == shownOn && troopPower == shownPower) return;
    if (crown::TextMesh* text = label->get<crown::TextMesh>()) text->text = std::to_string(troopPower);
    shownOn = label;
    shownPower = troopPower;
}

void troopMover::fixedUpdate() {
    if (!activeToMove) return;
    setupTroopsMovement(troopAppliance, sheetTiles, sheetTiles,
                        troopAppliance == troopType::ground ? groundHeight : aerialHeight);
}

// ---- Movement -------------------------------------------------------------------------------------------

bool troopMover::followsPath(troopType type) const {
    return type == troopType::ground && pathToFollow && !waypoints.empty();
}

Entity* troopMover::currentTarget(troopType type) const {
    if (!followsPath(type)) return destination.get();
    if (targetwaypoint < 0 || targetwaypoint >= static_cast<int32_t>(waypoints.size())) return nullptr;
    return waypoints[static_cast<size_t>(targetwaypoint)].get();
}

void troopMover::setupTroopsMovement(troopType _type, int32_t _xTiles, int32_t _yTiles, float _yOffset) {
    Entity* target = currentTarget(_type);
    // A destination or waypoint removed under the column leaves it standing rather than lost.
    if (!target) return;
    float step = world().time.deltaTime;
    Vec3 here = entity().position();
    Vec3 toTarget = atHeight(target->position(), here.y) - here;
    moveDirection = toTarget.normalized() * step * speed;
    // A fast column must not jump over the arrival radius and circle its target for ever.
    if (moveDirection.sqrLength() > toTarget.sqrLength()) moveDirection = toTarget;
    currentHeading = crown::lerp(currentHeading, moveDirection, damping * step);
    entity().translate(moveDirection);
    if (faceHeading) faceSprite(_xTiles, _yTiles);
    entity().setPosition(atHeight(entity().position(), _yOffset));
    if (reachedTarget(_type)) unloadAndDestroy(destination.get());
}

int32_t troopMover::frameForYaw(float yawDegrees, int32_t frameCount) {
    if (frameCount <= 0) return 0;
    int32_t k = (static_cast<int32_t>(std::floor(yawDegrees / degreesPerFrame)) + 1) % frameCount;
    return k < 0 ? k + frameCount : k;
}

float troopMover::yawOf(Vec3 heading) {
    // The yaw a look along the heading has (+z is 0, +x is 90), read in [0, 360).
    float yaw = std::atan2(heading.x, heading.z) * crown::radToDeg;
    if (yaw < 0) yaw += 360;
    return yaw >= 360 ? yaw - 360 : yaw;
}

void troopMover::faceSprite(int32_t xTiles, int32_t yTiles) {
    if (!rotationDummy || xTiles <= 0 || yTiles <= 0) return;
    // A heading too short to point anywhere keeps the frame it had.
    if (currentHeading.sqrLength() < minHeadingSquared) return;
    const int32_t frame = frameForYaw(yawOf(currentHeading), xTiles * yTiles);
    if (frame == index && frameShown) return;
    index = frame;
    size = {1.0f / static_cast<float>(xTiles), 1.0f / static_cast<float>(yTiles)};
    uIndex = static_cast<float>(index % xTiles);
    vIndex = static_cast<float>(index / xTiles);
    // Row 0 is the top row of the sheet, while texture offsets count from the bottom.
    offset = {uIndex * size.x, 1.0f - size.y - vIndex * size.y};
    if (crown::MeshRenderer* body = rendererOf(troopBody)) {
        body->material.textureOffset = offset;
        body->material.textureScale = size;
        frameShown = true;
    }
}

bool troopMover::reachedTarget(troopType type) {
    Vec3 here = entity().position();
    if (!followsPath(type)) {
        return destination && crown::distance(atHeight(destination->position(), here.y), here) <= waypointRadius;
    }
    Entity* waypoint = currentTarget(type);
    if (!waypoint || crown::distance(atHeight(waypoint->position(), here.y), here) > waypointRadius) return false;
    ++targetwaypoint;
    if (targetwaypoint < static_cast<int32_t>(waypoints.size())) return false;
    // The last waypoint lies on the base, so the column resolves there without walking on to its centre.
    targetwaypoint = 0;
    return true;
}

// ---- Arrival --------------------------------------------------------------------------------------------

const char* troopMover::sideWord(troopSide side) {
    switch (side) {
        case troopSide::player:
            return "Player";
        case troopSide::enemy:
            return "Enemy";
        case troopSide::outlander:
            return "Outlander";
    }
    return "Player";
}

void troopMover::unloadAndDestroy(Entity* _targetBase) {
    // Every arrival logs; the line is built in one buffer that keeps its room, not in a chain of temporaries.
    static std::string arrivalLine;
    arrivalLine.assign("We have ")
        .append(std::to_string(troopPower))
        .append(" unit inside and have reached to our destinaton base: ");
    if (_targetBase) arrivalLine.append(_targetBase->name());
    arrivalLine.append(". What's next?");
    crown::Log::write(arrivalLine);
    if (baseManager* base = baseOf(_targetBase)) {
        const baseSide side = base->baseAlliance;
        const baseType type = base->baseAppliance;
        const bool matching = sameType(troopAppliance, type);
        if (side == ownSideOf(troopAlliance)) {
            // Units of the other kind settle in at half strength.
            base->baseCurrentPopulation += matching ? troopPower : halfRoundedUp(troopPower);
        } else {
            // A base defends twice as well against the kind of column it is not built for.
            resolvePostAttack(_targetBase, troopPower, matching ? 1 : 2, sideWord(troopAlliance),
                              baseManager::typeWord(type));
        }
    }
    world().destroy(&entity());
}

void troopMover::resolvePostAttack(Entity* _dest, int32_t _attPower, int32_t _defenceMutliplyer,
                                   const std::string& _newName, const std::string& _newType) {
    baseManager* base = baseOf(_dest);
    if (!base) return;
    const baseSide formerSide = base->baseAlliance;
    const int32_t defenders = base->baseCurrentPopulation;
    const int32_t fortification = base->baseFortification;
    const bool defendsPlayer = formerSide == baseSide::captured;

    int32_t attackers = _attPower;
    if (base->goodRetreatBonus) {
        ++gameManager::successfullRetreat;
        attackers = halfRoundedUp(attackers);
        spawnRetreatText(_dest, attackers);
    }

    const int32_t defence = _defenceMutliplyer * defenders * fortification;
    const int32_t remainder = defence - attackers;
    clearSelectionIfLastTapped(_dest);

    if (remainder < 0) {
        switch (troopAlliance) {
            case troopSide::outlander:
            case troopSide::enemy:
                if (defendsPlayer) {
                    ++gameManager::baseLost;
                    gameManager::unitLost += defenders;
                }
                break;
            case troopSide::player:
                ++gameManager::baseCaptured;
                gameManager::unitDestroyed += defenders;
                break;
        }
        base->baseAlliance = ownSideOf(troopAlliance);
        _dest->setName("__" + _newName + _newType + "Base_" +
                       std::to_string(world().random.range(1, lastCapturedNameNumber + 1)));
        base->baseCurrentPopulation = -remainder;
        updateBaseMaterial(_dest, fortification);
        if (!baseCaptureFx.empty()) world().spawn(baseCaptureFx, _dest->position(), _dest->rotation());
        return;
    }

    // The defenders left over go back to whole units of the base.
    base->baseCurrentPopulation = remainder / (_defenceMutliplyer * fortification);
    const int32_t killed = defenders - base->baseCurrentPopulation;
    if (troopAlliance == troopSide::player) {
        showUnitsInsideBaseForGlance(_dest);
        gameManager::unitDestroyed += killed;
    } else if (defendsPlayer) {
        gameManager::unitLost += killed;
    }
}

// Reaching the base the player last tapped ends whatever the player had selected, so a stale order cannot
// go out from a base that just changed hands.
void troopMover::clearSelectionIfLastTapped(Entity* base) {
    if (!base || globalTouchManager::objectTapped.get() != base) return;
    if (globalTouchManagerGO)
        if (globalTouchManager* input = globalTouchManagerGO->get<globalTouchManager>()) input->deactiveSelection();
    if (baseManager* b = baseOf(base)) {
        setShown(b->selectedUnitBubble, false);
        setShown(b->selectedUnitCounter, false);
    }
}

void troopMover::spawnRetreatText(Entity* _base, int32_t _killed) {
    if (!_base || retreatFX.empty()) return;
    Entity* text = world().spawn(retreatFX, _base->position(), crown::Quat::euler(retreatTextTilt, 0, 0));
    if (!text) return;
    text->setName("RetreatText");
    if (globalFloatingTextManager* animator = text->get<globalFloatingTextManager>())
        animator->textOutput = std::to_string(_killed) + " Killed in Retreat!";
}

// ---- Base helpers ---------------------------------------------------------------------------------------

void troopMover::showUnitsInsideBaseForGlance(Entity* _destinationBase) {
    if (baseManager* b = baseOf(_destinationBase)) b->showPopulationAfterAttack = true;
}

void troopMover::updateBaseMaterial(Entity* _targetBase, int32_t _level) {
    baseManager* b = baseOf(_targetBase);
    if (!b || b->baseAlliance == baseSide::neutral) return;
    const std::vector<crown::Material>& materials = b->materialsOf(b->baseAlliance);
    int entry = baseManager::materialIndex(_level, b->baseAppliance);
    crown::MeshRenderer* r = _targetBase->get<crown::MeshRenderer>();
    if (!r || entry < 0 || entry >= static_cast<int>(materials.size())) return;
    r->material = materials[static_cast<size_t>(entry)];
}

Entity* troopMover::getPath(Entity* _end, Entity* _start) {
    baseManager* start = baseOf(_start);
    return start ? start->getPath(_end, _start) : nullptr;
}
