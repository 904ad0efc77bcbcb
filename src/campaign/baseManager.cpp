/*
 * Runs one base of a campaign level: its population, its look and the columns it sends. awake()
 * sets the starting count, name and material; update() then sizes the base and does what its side
 * calls for, with production and selection feeding the labels and, for the player's bases,
 * sendTroops(). Selection and highlight flags are read here but not set, and
 * getTotalSelectedUnits() has to run after a selection changes, since sending relies on the total
 * it stores. Paths and reach refer to bases by nodeID.
 */
#include "campaign/baseManager.h"

#include <cmath>
#include <string>

#include "campaign/columnLaunch.h"
#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/pathManager.h"
#include "campaign/troopMover.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"

using crown::Entity;
using crown::Ref;

namespace {

// Base names carry a number so that log lines tell bases of one side apart.
constexpr int firstNameNumber = 1;
constexpr int lastNameNumber = 999;

// One row of the size table. The capacity bound is inclusive, so 30 still gets the first row and
// 31 the second. Rows must stay in ascending order because the first match is used.
struct SizeStep {
    int32_t upToCapacity;
    float baseScale;
    float labelScale;
};
// Bigger bases hold more; their label shrinks so the number keeps roughly the same size on screen.
constexpr SizeStep sizeSteps[] = {
    {30, 1.9f, 0.5f},
    {60, 2.3f, 0.41f},
    {100, 2.7f, 0.36f},
    {baseManager::largestCapacity, 3.1f, 0.32f},
};
// Flattens the base into a thin disc; the width comes from the table.
constexpr float discHeightScale = 0.001f;

constexpr float halfSelectedGreen = 0.5f;
constexpr float highlightPeriodSeconds = 1.2f;
constexpr float highlightLowestAlpha = 0.5f;
constexpr double populationGlanceSeconds = 3.0;

// Does nothing for an unset reference, so a base may lack a bubble or a counter.
void setShown(const Ref<Entity>& e, bool shown) {
    if (e) e->setActive(shown);
}

void setLabelText(const Ref<Entity>& e, int32_t value) {
    if (!e) return;
    if (crown::TextMesh* text = e->get<crown::TextMesh>()) text->text = std::to_string(value);
}

void checkMaterialArray(const std::vector<crown::Material>& materials, const char* field, crown::CheckContext& ctx) {
    if (materials.size() != baseManager::materialsPerSide)
        ctx.fail(field, "has " + std::to_string(materials.size()) + " materials; a base needs exactly " +
                            std::to_string(baseManager::materialsPerSide) +
                            " (ground and aerial for fortification 1, 2 and 3)");
}

// Holds levels to the ranges the code below relies on: capacities covered by sizeSteps and
// fortifications that materialIndex() accepts.
void checkBase(baseManager& b, crown::CheckContext& ctx) {
    checkMaterialArray(b.neutralBaseMeterial, "neutralBaseMeterial", ctx);
    checkMaterialArray(b.capturedBaseMeterial, "capturedBaseMeterial", ctx);
    checkMaterialArray(b.enemyBaseMeterial, "enemyBaseMeterial", ctx);
    checkMaterialArray(b.outlanderBaseMeterial, "outlanderBaseMeterial", ctx);
    if (b.baseCapacity < 1 || b.baseCapacity > baseManager::largestCapacity)
        ctx.fail("baseCapacity", "is " + std::to_string(b.baseCapacity) + "; it must lie between 1 and " +
                                     std::to_string(baseManager::largestCapacity));
    if (b.baseFortification < 1 || b.baseFortification > 3)
        ctx.fail("baseFortification", "is " + std::to_string(b.baseFortification) + "; it must be 1, 2 or 3");
}

}  // namespace

void baseManager::declare(crown::ClassBuilder<baseManager>& b) {
    b.field("baseAlliance", &baseManager::baseAlliance, {"neutral", "captured", "enemy", "outlander"})
        .field("baseAppliance", &baseManager::baseAppliance, {"ground", "aerial"})
        .field("nodeID", &baseManager::nodeID)
        .field("nodesInReach", &baseManager::nodesInReach)
        .field("pathsToNodesInReach", &baseManager::pathsToNodesInReach)
        .field("baseCapacity", &baseManager::baseCapacity)
        .field("baseStartingPopulation", &baseManager::baseStartingPopulation)
        .field("baseCurrentPopulation", &baseManager::baseCurrentPopulation)
        .field("baseProductionSpeed", &baseManager::baseProductionSpeed)
        .field("totalSelectedUnit", &baseManager::totalSelectedUnit)
        .field("baseFortification", &baseManager::baseFortification)
        .field("baseScaleCorrection", &baseManager::baseScaleCorrection)
        .field("isHalfSelected", &baseManager::isHalfSelected)
        .field("isDoubleSelected", &baseManager::isDoubleSelected)
        .field("isHighlighted", &baseManager::isHighlighted)
        .field("canCreateTroops", &baseManager::canCreateTroops)
        .field("showPopulationAfterAttack", &baseManager::showPopulationAfterAttack)
        .field("populationCounter", &baseManager::populationCounter)
        .field("selectedUnitBubble", &baseManager::selectedUnitBubble)
        .field("selectedUnitCounter", &baseManager::selectedUnitCounter)
        .field("troops", &baseManager::troops)
        .field("goodRetreatBonus", &baseManager::goodRetreatBonus)
        .field("neutralBaseMeterial", &baseManager::neutralBaseMeterial)
        .field("capturedBaseMeterial", &baseManager::capturedBaseMeterial)
        .field("enemyBaseMeterial", &baseManager::enemyBaseMeterial)
        .field("outlanderBaseMeterial", &baseManager::outlanderBaseMeterial)
        .method("manageBaseMaterial", &baseManager::manageBaseMaterial)
        .method("getTotalSelectedUnits", &baseManager::getTotalSelectedUnits)
        .check(checkBase);
}

// ---- Lifecycle ------------------------------------------------------------------------------------------

void baseManager::awake() {
    // Replaces whatever current population was loaded with the field of the same name.
    baseCurrentPopulation = baseStartingPopulation;
    if (baseAlliance == baseSide::captured) {
        if (crown::MeshRenderer* r = body()) r->material.color = crown::Color::white();
        // The player's bases begin unselected, with bubble and counter hidden until
        // tintSelection() finds a selection.
        setShown(selectedUnitBubble, false);
        setShown(selectedUnitCounter, false);
        totalSelectedUnit = 0;
    }
    // The upper end is excluded, hence the + 1 that lets 999 be drawn. Two bases can draw the same
    // number, so the name does not identify a base.
    entity().setName(std::string("__") + sideWord(baseAlliance) + typeWord(baseAppliance) + "Base_" +
                     std::to_string(world().random.range(firstNameNumber, lastNameNumber + 1)));
    manageBaseMaterial();
}

void baseManager::start() {
    if (baseAppliance == baseType::aerial) computeAerialReach();
}

void baseManager::update() {
    // Comes before the switch because bases of all sides are sized by capacity.
    applySizeFromCapacity();
    switch (baseAlliance) {
        case baseSide::neutral:
            showNeutralPopulation();
            pulseHighlight();
            break;
        case baseSide::captured:
            produce();
            displayPopulation();
            tintSelection();
            pulseHighlight();
            // Runs after produce(), so a unit bred in this tick is already counted in the
            // population the column is taken from.
            if (canCreateTroops) sendTroops();
            break;
        case baseSide::enemy:
        case baseSide::outlander:
            produce();
            displayPopulation();
            pulseHighlight();
            break;
    }
}

// ---- Graph ----------------------------------------------------------------------------------------------

// Aerial bases fly straight, so every other base of the level is in reach, whatever its side.
void baseManager::computeAerialReach() {
    // Drops the reach list set in the level, which for an aerial base is replaced by what the
    // search finds.
    nodesInReach.clear();
    for (Entity* other : world().findAllWithTag("Base")) {
        if (other == &entity()) continue;
        // An entity that carries the tag but no baseManager is passed over.
        if (const baseManager* b = other->get<baseManager>()) nodesInReach.push_back(b->nodeID);
    }
}

// Looks through this base's own paths for one leading from `_start` to `_end`; note that the end
// comes first in the parameters. Returns null when either entity is unset or is not a base, or
// when no path fits.
Entity* baseManager::getPath(Entity* _end, Entity* _start) const {
    const baseManager* end = _end ? _end->get<baseManager>() : nullptr;
    const baseManager* start = _start ? _start->get<baseManager>() : nullptr;
    if (!end || !start) return nullptr;
    Entity* match = nullptr;
    for (const Ref<Entity>& path : pathsToNodesInReach) {
        const pathManager* p = path ? path->get<pathManager>() : nullptr;
        // Direction counts: a path from node 2 to node 5 does not serve 5 to 2. The loop runs on
        // after a match, so the last of several fitting paths is returned.
        if (p && p->fromNodeID == start->nodeID && p->toNodeID == end->nodeID) match = path.get();
    }
    return match;
}

// ---- Look -----------------------------------------------------------------------------------------------

crown::MeshRenderer* baseManager::body() const {
    // Null for an entity without a renderer, which the callers check for.
    return entity().get<crown::MeshRenderer>();
}

// Position in a side's material array, where ground and aerial alternate for each fortification.
// Fortification 2 and aerial give (2 - 1) * 2 + 1 = 3. A fortification outside 1 to 3 gives -1,
// which changeMaterial() ignores.
int baseManager::materialIndex(int32_t fortification, baseType type) {
    if (fortification < 1 || fortification > 3) return -1;
    return (fortification - 1) * 2 + (type == baseType::aerial ? 1 : 0);
}

const char* baseManager::sideWord(baseSide side) {
    switch (side) {
        case baseSide::neutral:
            return "Neutral";
        case baseSide::captured:
            return "Player";
        case baseSide::enemy:
            return "Enemy";
        case baseSide::outlander:
            return "Outlander";
    }
    // Reached only by a value that is none of the four sides.
    return "Neutral";
}

const char* baseManager::typeWord(baseType type) {
    return type == baseType::aerial ? "Aerial" : "Ground";
}

// Appends each base to the list of its side, keeping the order of `bases`. The lists are not
// cleared first, so repeated calls add up. A caller passes null for a side it does not want.
void baseManager::sortBySide(const BaseList& bases, BaseList* neutral, BaseList* captured, BaseList* enemy,
                             BaseList* outlander) {
    for (const crown::Ref<crown::Entity>& base : bases) {
        const baseManager* b = base ? base->get<baseManager>() : nullptr;
        // Skips references that are unset and entities that are not bases.
        if (!b) continue;
        BaseList* list = nullptr;
        switch (b->baseAlliance) {
            case baseSide::neutral:
                list = neutral;
                break;
            case baseSide::captured:
                list = captured;
                break;
            case baseSide::enemy:
                list = enemy;
                break;
            case baseSide::outlander:
                list = outlander;
                break;
        }
        if (list) list->push_back(base);
    }
}

const std::vector<crown::Material>& baseManager::materialsOf(baseSide side) const {
    switch (side) {
        case baseSide::neutral:
            return neutralBaseMeterial;
        case baseSide::captured:
            return capturedBaseMeterial;
        case baseSide::enemy:
            return enemyBaseMeterial;
        case baseSide::outlander:
            return outlanderBaseMeterial;
    }
    return neutralBaseMeterial;
}

void baseManager::changeMaterial(const std::vector<crown::Material>& _baseMeterial) {
    int i = materialIndex(baseFortification, baseAppliance);
    crown::MeshRenderer* r = body();
    // Keeps the present material when there is no renderer, the fortification is out of range or
    // the array is too short.
    if (!r || i < 0 || i >= static_cast<int>(_baseMeterial.size())) return;
    // Replaces the whole material, colour included, so tint and highlight alpha have to be written
    // again afterwards, as update() does for the player's bases.
    r->material = _baseMeterial[static_cast<size_t>(i)];
}

// Has to be called again after a change of side, fortification or type, as update() does not
// refresh the material.
void baseManager::manageBaseMaterial() {
    changeMaterial(materialsOf(baseAlliance));
}

void baseManager::applySizeFromCapacity() {
    if (baseCapacity >= 1 && baseCapacity <= largestCapacity) {
        for (const SizeStep& step : sizeSteps) {
            // A capacity of 45 passes over the row for 30 and stops at the one for 60: base scale
            // 2.3, label scale 0.41. Setting the scale outright here means the correction below is
            // applied once to a fresh value on each tick.
            if (baseCapacity > step.upToCapacity) continue;
            entity().setLocalScale({step.baseScale, discHeightScale, step.baseScale});
            if (populationCounter)
                populationCounter->setLocalScale({step.labelScale, step.labelScale, step.labelScale});
            break;
        }
    }
    // Out of range the correction compounds every tick, which is why levels keep capacities in range.
    entity().setLocalScale(entity().localScale() * baseScaleCorrection);
}

void baseManager::tintSelection() {
    crown::MeshRenderer* r = body();
    bool selected = isDoubleSelected || isHalfSelected;
    if (r) {
        // A reference, so the changes land directly in the renderer's material. From white, a half
        // selection gives (1, 0.5, 1) and a double one (1, 0, 1); double wins when both flags are
        // set.
        crown::Color& c = r->material.color;
        if (isDoubleSelected)
            c.g = 0;
        else if (isHalfSelected)
            c.g = halfSelectedGreen;
        else
            c = {1, 1, 1, c.a};
    }
    setShown(selectedUnitBubble, selected);
    setShown(selectedUnitCounter, selected);
    // Shows the stored total, which does not follow the population until getTotalSelectedUnits()
    // runs again.
    if (selected) setLabelText(selectedUnitCounter, totalSelectedUnit);
}

void baseManager::pulseHighlight() {
    crown::MeshRenderer* r = body();
    if (!r) return;
    if (!isHighlighted) {
        // Returns the base to full opacity, since a highlight can end at any point of the pulse.
        r->material.color.a = 1;
        return;
    }
    // Distance to the nearest whole number runs 0 -> 0.5 -> 0, so the alpha swings 0.5 -> 1 -> 0.5.
    double phase = world().time.time / highlightPeriodSeconds;
    // At 0.3 seconds the phase is 0.25 and the alpha 0.75; at 0.6 it peaks at 1, and at 1.2 it is
    // back at 0.5. The phase comes from world time, so highlighted bases pulse together.
    r->material.color.a = highlightLowestAlpha + static_cast<float>(std::fabs(phase - std::round(phase)));
}

// ---- Population -----------------------------------------------------------------------------------------

void baseManager::showNeutralPopulation() {
    setLabelText(populationCounter, baseCurrentPopulation);
}

void baseManager::displayPopulation() {
    // A negative count becomes 1, while an exact 0 stays 0.
    if (baseCurrentPopulation < 0) baseCurrentPopulation = 1;
    // The second flag is down while a glance is running, so this starts one routine per glance and
    // not one per tick.
    if (showPopulationAfterAttack && showPopulationAfterAttackFlag)
        startRoutine(deactiveShowingUnitsInsideBaseAfterAttack());
    // The player always sees its own bases; other sides only during a glance after a player attack.
    bool shown = showPopulationAfterAttack || baseAlliance == baseSide::captured;
    setShown(populationCounter, shown);
    if (shown) setLabelText(populationCounter, baseCurrentPopulation);
}

// Ends a glance after three seconds. The flag is raised again last, which lets a later attack
// start a new glance.
crown::Routine baseManager::deactiveShowingUnitsInsideBaseAfterAttack() {
    showPopulationAfterAttackFlag = false;
    co_await crown::waitSeconds(populationGlanceSeconds);
    showPopulationAfterAttack = false;
    showPopulationAfterAttackFlag = true;
}

void baseManager::produce() {
    // At or above capacity growth stops, but a surplus is not removed. The progress made so far is
    // kept and continues once there is room.
    if (gameManager::GameIsFinished || baseCurrentPopulation >= baseCapacity) return;
    // Scaled by frame time: at a speed of 0.5 the factor passes 1 after slightly more than 2
    // seconds.
    breedFactor += baseProductionSpeed * world().time.deltaTime;
    // The excess over one step is dropped on purpose: growth is paced in whole frames.
    if (breedFactor > 1) {
        breedFactor = 0;
        ++baseCurrentPopulation;
    }
}

// Stores how many units a send would take. Half rounds down, so 7 gives 3 and 1 gives 0, which
// sendTroops() turns away. With neither flag set the previous total stays.
void baseManager::getTotalSelectedUnits() {
    if (isDoubleSelected)
        totalSelectedUnit = baseCurrentPopulation;
    else if (isHalfSelected)
        totalSelectedUnit = baseCurrentPopulation / 2;
}

// ---- Sending --------------------------------------------------------------------------------------------

void baseManager::sendTroops() {
    // Cleared before anything can return, so one request makes one attempt, even if no column
    // leaves.
    canCreateTroops = false;
    if (totalSelectedUnit <= 0) {
        crown::Log::write("there is no troop in the base. please wait a little ;)");
        return;
    }
    crown::Log::write("troops created");
    // Start and target come from globalTouchManager's shared state as it stands now, so both must
    // still be set when the base's update() gets here.
    columnOrder order =
        baseColumn(*this, globalTouchManager::objectTapped.get(), globalTouchManager::selectedBase.get(),
                   troopMover::troopSide::player, totalSelectedUnit, {"PlayerGroundTroop_", "PlayerAerialTroop_"});
    // The population is reduced only after a successful launch, so a failed one costs no units.
    if (!launchColumn(world(), troops, entity().position(), order)) return;
    // Emptying a base on purpose earns a short window in which attackers lose half their strength.
    if (baseCurrentPopulation == totalSelectedUnit) startRoutine(activateGoodRetreat());
    baseCurrentPopulation -= totalSelectedUnit;
}

// Raises goodRetreatBonus for goodRetreatTimer seconds. This code just keeps the flag; the halving
// is not done here.
crown::Routine baseManager::activateGoodRetreat() {
    goodRetreatBonus = true;
    co_await crown::waitSeconds(goodRetreatTimer);
    goodRetreatBonus = false;
}
