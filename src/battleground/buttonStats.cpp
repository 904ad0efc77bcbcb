/*
 * Waking finds the statistics panel below the button and hides it; after that the pointer events
 * only switch it on and off. A press also turns the button's name into a unit index and hands it
 * to the CharacterManager.
 */
#include "battleground/buttonStats.h"

#include <charconv>
#include <string>

#include "battleground/CharacterManager.h"
#include "platform/core/world.h"

namespace {

constexpr std::string_view statsName = "Stats";

// Depth first: a match deep under the first child wins over a later direct child. The parent
// itself is not tested.
crown::Entity* findBelow(const crown::Entity& parent, std::string_view name) {
    for (crown::Entity* child : parent.children()) {
        if (child->name() == name) return child;
        if (crown::Entity* found = findBelow(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

void buttonStats::declare(crown::ClassBuilder<buttonStats>& b) {
    b.field("selectUnitOnClick", &buttonStats::selectUnitOnClick);
}

void buttonStats::awake() {
    stats = findBelow(entity(), statsName);
    // Must follow the lookup, since showStats does nothing while stats is empty.
    showStats(false);
    if (selectUnitOnClick) manager = world().findComponent<CharacterManager>();
}

void buttonStats::showStats(bool shown) {
    if (crown::Entity* e = stats.get()) e->setActive(shown);
}

void buttonStats::onPointerEnter(const crown::PointerEvent&) {
    showStats(true);
}

void buttonStats::onPointerExit(const crown::PointerEvent&) {
    showStats(false);
}

void buttonStats::onPointerUp(const crown::PointerEvent&) {
    showStats(false);
}

// The deploy buttons are named by their unit's index.
void buttonStats::onPointerDown(const crown::PointerEvent&) {
    showStats(false);
    if (!selectUnitOnClick) return;
    // A button spawned before the level's deployment woke looks for it again.
    if (!manager) manager = world().findComponent<CharacterManager>();
    CharacterManager* m = manager.get();
    if (!m) return;
    const std::string& name = entity().name();
    int unit = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), unit);
    // The whole name must be a number: "3" selects unit 3, while "3b" stops at the b and selects
    // nothing.
    if (error != std::errc{} || end != name.data() + name.size()) return;
    m->selectUnit(unit);
}
