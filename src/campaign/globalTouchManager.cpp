#include "campaign/globalTouchManager.h"

#include <string>

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/sceneGraph.h"
#include "platform/core/world.h"
#include "platform/input/tapFinder.h"
#include "platform/log/log.h"
#include "platform/text/numberText.h"

using crown::Entity;

std::vector<crown::Ref<Entity>> globalTouchManager::baseObjects;
crown::Ref<Entity> globalTouchManager::selectedBase;
int32_t globalTouchManager::selectionLevel = 0;
crown::Ref<Entity> globalTouchManager::objectTapped;
bool globalTouchManager::tapEnabled = false;

namespace {

// The deselection waits until the base has surely taken its send order on its own next tick.
constexpr double sendSettleSeconds = 0.02;
// The ring sits a little below and in front of the base so that the disc and its label stay readable.
constexpr crown::Vec3 ringOffset{0, 0.05f, 0.35f};
constexpr float ringWidthFactor = 1.3f;
constexpr float ringDepthFactor = 0.6f;

baseManager* baseOf(const Entity* e) {
    return e ? e->get<baseManager>() : nullptr;
}

}  // namespace

void globalTouchManager::declare(crown::ClassBuilder<globalTouchManager>& b) {
    b.field("selectionCircle", &globalTouchManager::selectionCircle)
        .method("makeBaseHalfSelected", &globalTouchManager::makeBaseHalfSelected)
        .method("makeBaseFullSelected", &globalTouchManager::makeBaseFullSelected)
        .method("deactiveSelection", &globalTouchManager::deactiveSelection);
}

void globalTouchManager::awake() {
    tapEnabled = true;
    std::vector<Entity*> bases = world().findAllWithTag("Base");
    baseObjects.assign(bases.begin(), bases.end());
    // Before the first tap the background counts as tapped, so nothing reads as a destination.
    objectTapped = world().findWithTag("Deactivator");
}

void globalTouchManager::start() {
    selectedBase = nullptr;
    selectionLevel = 0;
}

void globalTouchManager::update() {
    if (gameManager::GameIsFinished) return;
    startRoutine(touchManager());
}

crown::Routine globalTouchManager::touchManager() {
    // Fingers count when they lift, so a drag that ends elsewhere does not tap; the mouse counts on the press.
    if (!tapEnabled) co_return;
    Entity* tapped = crown::tappedEntity(world(), ray, hit, crown::MouseTap::press);
    if (!tapped) co_return;
    objectTapped = tapped;

    baseManager* target = tapped->compareTag("Base") ? baseOf(tapped) : nullptr;
    if (target && !selectedBase && target->baseAlliance != baseManager::baseSide::neutral) {
        crown::Log::write("Tapped base name: " + tapped->name() + " - " + crown::floatText(world().time.time));
        placeRing(tapped);
    }
    if (tapped->compareTag("Deactivator")) deactiveSelection();

    const bool tappedOwnBase = target && target->baseAlliance == baseManager::baseSide::captured;
    if (tappedOwnBase && !selectedBase) {
        makeBaseHalfSelected();
        co_return;
    }
    if (tappedOwnBase && selectedBase.get() == tapped) {
        makeBaseFullSelected();
        co_return;
    }

    Entity* senderEntity = selectedBase.get();
    baseManager* sender = baseOf(senderEntity);
    if (!target || !sender || sender->baseAlliance != baseManager::baseSide::captured || tapped == senderEntity)
        co_return;
    // Ground bases send only along their roads; aerial ones fly anywhere.
    if (sender->baseAppliance == baseManager::baseType::ground &&
        !sceneGraph::checkPathBetweenBases(tapped, senderEntity)) {
        crown::Log::write("There is no way!");
        deactiveSelection();
        co_return;
    }
    sender->canCreateTroops = true;
    co_await crown::waitSeconds(sendSettleSeconds);
    deactiveSelection();
}

void globalTouchManager::placeRing(Entity* base) {
    if (!selectionCircle) return;
    selectionCircle->setPosition(base->position() - ringOffset);
    crown::Vec3 baseScale = base->localScale();
    selectionCircle->setLocalScale(
        {baseScale.x * ringWidthFactor, selectionCircle->localScale().y, baseScale.z * ringDepthFactor});
}

void globalTouchManager::selectTappedBase(bool full) {
    Entity* tapped = objectTapped.get();
    baseManager* b = baseOf(tapped);
    if (!b) return;
    if (full)
        b->isDoubleSelected = true;
    else
        b->isHalfSelected = true;
    // The count is taken now and shown until the next selecting tap, even while the base grows.
    b->totalSelectedUnit = b->isDoubleSelected ? b->baseCurrentPopulation : b->baseCurrentPopulation / 2;
    sceneGraph::highlightNeighbours(tapped);
    selectedBase = tapped;
    selectionLevel = full ? 2 : 1;
}

void globalTouchManager::makeBaseHalfSelected() {
    selectTappedBase(false);
}

void globalTouchManager::makeBaseFullSelected() {
    selectTappedBase(true);
}

void globalTouchManager::deactiveSelection() {
    for (const crown::Ref<Entity>& base : baseObjects) {
        if (baseManager* b = baseOf(base.get())) {
            b->isHalfSelected = false;
            b->isDoubleSelected = false;
            b->isHighlighted = false;
        }
    }
    selectedBase = nullptr;
    selectionLevel = 0;
    if (selectionCircle) selectionCircle->setPosition(ringParking);
    crown::Log::write("Deselected all bases !");
}
