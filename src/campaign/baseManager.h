#pragma once
// A base of the campaign map: its side, population, production, selection look and the player's sends.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"

namespace crown {
class MeshRenderer;
}

class baseManager : public crown::Component {
    CROWN_COMPONENT(baseManager)
public:
    enum class baseSide : int32_t { neutral, captured, enemy, outlander };
    enum class baseType : int32_t { ground, aerial };

    baseSide baseAlliance = baseSide::captured;
    baseType baseAppliance = baseType::ground;
    int32_t nodeID = 0;
    std::vector<int32_t> nodesInReach;
    std::vector<crown::Ref<crown::Entity>> pathsToNodesInReach;
    int32_t baseCapacity = 0;
    int32_t baseStartingPopulation = 0;
    int32_t baseCurrentPopulation = 0;
    float baseProductionSpeed = 1;  // production steps per second
    int32_t totalSelectedUnit = 0;
    int32_t baseFortification = 1;
    float baseScaleCorrection = 1;
    bool isHalfSelected = false;
    bool isDoubleSelected = false;
    bool isHighlighted = false;
    bool canCreateTroops = false;
    bool showPopulationAfterAttack = false;
    crown::Ref<crown::Entity> populationCounter;
    crown::Ref<crown::Entity> selectedUnitBubble;
    crown::Ref<crown::Entity> selectedUnitCounter;
    crown::TemplateRef troops;
    bool goodRetreatBonus = false;
    // Six entries each: ground and aerial for fortification 1, 2 and 3.
    std::vector<crown::Material> neutralBaseMeterial;
    std::vector<crown::Material> capturedBaseMeterial;
    std::vector<crown::Material> enemyBaseMeterial;
    std::vector<crown::Material> outlanderBaseMeterial;

    static constexpr int materialsPerSide = 6;
    static constexpr int32_t largestCapacity = 1000000;

    void awake() override;
    void start() override;
    void update() override;

    // The path among this base's paths that leads from `_start` to `_end`; the last match wins.
    crown::Entity* getPath(crown::Entity* _end, crown::Entity* _start) const;
    void changeMaterial(const std::vector<crown::Material>& _baseMeterial);
    void manageBaseMaterial();
    void getTotalSelectedUnits();
    crown::Routine activateGoodRetreat();
    crown::Routine deactiveShowingUnitsInsideBaseAfterAttack();

    // Entry of a side's material array for a fortification and type; -1 for a fortification out of range.
    static int materialIndex(int32_t fortification, baseType type);
    // "Player", "Enemy", "Outlander" or "Neutral", as base names spell the side.
    static const char* sideWord(baseSide side);
    static const char* typeWord(baseType type);
    // Appends each base of `bases` (in order) to the list of its side; a null list drops that side, and entities
    // without a base are skipped. The lists are not cleared first.
    using BaseList = std::vector<crown::Ref<crown::Entity>>;
    static void sortBySide(const BaseList& bases, BaseList* neutral, BaseList* captured, BaseList* enemy,
                           BaseList* outlander);
    // The six materials of a side.
    const std::vector<crown::Material>& materialsOf(baseSide side) const;

private:
    float breedFactor = 0;
    float goodRetreatTimer = 2;
    bool showPopulationAfterAttackFlag = true;

    crown::MeshRenderer* body() const;
    void computeAerialReach();
    void applySizeFromCapacity();
    void showNeutralPopulation();
    void produce();
    void displayPopulation();
    void tintSelection();
    void pulseHighlight();
    void sendTroops();
};
