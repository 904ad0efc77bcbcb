/*
 * Runs the unit shop in two phases: on the first tick it builds one button per troop of the level,
 * and on every later tick it counts gems for the time played and pays out once when the match is
 * decided. Pressing a button goes through changeSelection, which remembers the unit and refreshes
 * the labels and the unlock button; unlock then acts on that remembered unit. Purse and unlocks
 * live in the preference store and are read afresh wherever they are needed, so the store is the
 * state shared by selection, purchase and award. Gems of the running match stay in a member until
 * addGems moves the award into the purse.
 */
#include "battleground/Shop.h"

#include <algorithm>
#include <cmath>

#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/numberText.h"
#include "platform/core/world.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/scene/checker.h"
#include "platform/ui/uiComponents.h"

using crown::Entity;

namespace {

constexpr std::string_view gemsKey = "gems";
constexpr std::string_view panelName = "shop panel";

// Accepts null, so that callers can pass the target of a scene reference without checking it
// first.
void show(Entity* e, bool shown) {
    if (e) e->setActive(shown);
}

// An empty reference counts as hidden.
bool shown(const crown::Ref<Entity>& e) {
    return e && e->activeSelf();
}

// The text of a label: on the entity itself or on the first text below it, hidden or not.
void setText(Entity* e, const std::string& words) {
    if (!e) return;
    if (auto* text = e->getInChildren<crown::UiText>(true)) text->text = words;
}

// Searches depth first and returns the first match: a child's own name is tested before its
// descendants, and these before its next sibling. The parent itself is not tested.
Entity* findBelow(const Entity& parent, std::string_view name) {
    for (Entity* child : parent.children()) {
        if (child->name() == name) return child;
        if (Entity* found = findBelow(*child, name)) return found;
    }
    return nullptr;
}

void setOutlines(const Entity& e, bool on) {
    if (auto* outline = e.get<crown::UiOutline>()) outline->setEnabled(on);
    for (Entity* child : e.children()) setOutlines(*child, on);
}

// What the shop shows of a unit: its soldier's name, damage, lives, reach and speed.
struct SoldierFacts {
    // The zeros remain, and are shown, when the template has no Character or no NavMeshAgent to
    // read from.
    std::string name;
    float damage = 0, lives = 0, range = 0, speed = 0;
};

// The template is made in a world of its own: the battle must not see it.
SoldierFacts factsOf(crown::World& world, const crown::TemplateRef& soldier) {
    SoldierFacts facts;
    crown::World scratch(world.assets());
    Entity* root = scratch.spawn(soldier, {}, crown::Quat::identity());
    if (!root) return facts;
    // The name comes from the root even when the figures are read from its child. Everything is
    // copied into facts, because the scratch world and its entities end with this function.
    facts.name = root->name();
    // A soldier may sit one level down under an empty holder.
    Entity* body = root;
    if (!root->get<Character>() && root->childCount() > 0) body = root->child(0);
    if (const Character* c = body->get<Character>()) {
        facts.damage = c->damage;
        facts.lives = c->lives;
        facts.range = c->minAttackDistance;
    }
    if (const auto* agent = body->get<crown::NavMeshAgent>()) facts.speed = agent->speed;
    return facts;
}

}  // namespace

void Shop::declare(crown::ClassBuilder<Shop>& b) {
    b.field("shopButton", &Shop::shopButton)
        .field("buttonPanel", &Shop::buttonPanel)
        .field("unlockButton", &Shop::unlockButton)
        .field("unitPrice", &Shop::unitPrice)
        .field("gemsLabel", &Shop::gemsLabel)
        .field("unitNameLabel", &Shop::unitNameLabel)
        .field("damageLabel", &Shop::damageLabel)
        .field("healthLabel", &Shop::healthLabel)
        .field("rangeLabel", &Shop::rangeLabel)
        .field("speedLabel", &Shop::speedLabel)
        .field("unlockedColor", &Shop::unlockedColor)
        .field("unlockableColor", &Shop::unlockableColor)
        .field("lockedColor", &Shop::lockedColor)
        .field("gemAmount", &Shop::gemAmount)
        .field("maxDefeatGems", &Shop::maxDefeatGems)
        .field("gemsVictory", &Shop::gemsVictory)
        .field("gemLabel", &Shop::gemLabel)
        .field("unitsButton", &Shop::unitsButton)
        .field("gemCounts", &Shop::gemCounts)
        .method("openPanel", &Shop::openPanel)
        .method("closePanel", &Shop::closePanel)
        .method("unlock", &Shop::unlock)
        .method("addGems", &Shop::addGems)
        .method("updateGemsLabel", &Shop::updateGemsLabel)
        .check([](Shop& s, crown::CheckContext& ctx) {
            if (s.shopButton.empty()) ctx.fail("shopButton", "the shop needs a button template");
            if (s.gemAmount < 0) ctx.fail("gemAmount", "is negative; gems are never taken for time played");
            // addGems adds whatever count it gets, so a negative cap would win the min in
            // awardOnce and take gems out of the purse: a cap of -1 pays -1.
            if (s.maxDefeatGems < 0) ctx.fail("maxDefeatGems", "is negative");
            if (s.gemsVictory < 0) ctx.fail("gemsVictory", "is negative");
            // One price per troop: a troop without one would be free.
            for (const auto& e : ctx.world.allEntities())
                if (const CharacterManager* m = e->isDestroyed() ? nullptr : e->get<CharacterManager>();
                    m && m->troops.size() != s.gemCounts.size())
                    ctx.fail("gemCounts", "has " + std::to_string(s.gemCounts.size()) + " prices for the " +
                                              std::to_string(m->troops.size()) + " troops of the level");
        });
}

// The key holds the troop's index, for example "unit3" for the fourth troop. Reordering the
// level's troops therefore hands a stored unlock to whichever troop takes that place.
std::string Shop::unitKey(int unit) {
    return "unit" + std::to_string(unit);
}

// An index without a price gives 0, which buildButtons treats as free.
int32_t Shop::priceOf(int unit) const {
    if (unit < 0 || static_cast<size_t>(unit) >= gemCounts.size()) return 0;
    return gemCounts[static_cast<size_t>(unit)];
}

// Unit 0 is owned whatever its price or stored key says, so the player has a unit from the
// beginning.
bool Shop::unlocked(int unit) const {
    return unit == 0 || world().prefs().getInt(unitKey(unit)) != 0;
}

// ---- First tick ------------------------------------------------------------------------------------------------

void Shop::start() {
    crown::World& w = world();
    manager = w.findComponent<CharacterManager>();
    if (!manager) {
        w.destroy(&entity());
        // Leaving here matters: buildButtons reads the manager's troops without testing the
        // reference.
        return;
    }
    shopPanel = findBelow(entity(), panelName);
    buildButtons();
    updateGemsLabel();
    show(shopPanel.get(), false);
    show(gemLabel.get(), false);
}

void Shop::buildButtons() {
    crown::World& w = world();
    const std::vector<Troop>& troops = manager->troops;
    Entity* first = nullptr;
    for (size_t i = 0; i < troops.size(); ++i) {
        const int unit = static_cast<int>(i);
        Entity* b = w.spawn(shopButton, {}, crown::Quat::identity());
        // A skipped button leaves its gap in the row, since position and name both come from the
        // index and not from a count of buttons made.
        if (!b) continue;
        if (Entity* panel = buttonPanel.get()) b->setParent(panel, false);
        if (auto* rect = b->get<crown::UiRect>())
            rect->anchoredPosition.x = static_cast<float>(i) * (rect->sizeDelta.x + buttonGap);
        auto* image = b->get<crown::UiImage>();
        if (image && !troops[i].buttonImage.empty()) image->sprite = troops[i].buttonImage;
        // A free unit is stored as unlocked before the tint test below reads the same key, so it
        // is not greyed. The stored unlock stays even if the unit is given a price later.
        if (priceOf(unit) < 1) w.prefs().setInt(unitKey(unit), 1);
        if (image && unit != 0 && w.prefs().getInt(unitKey(unit)) == 0) image->color = lockedTint;
        // The name carries the unit's index: the click listener turns it back into a number, so
        // renaming the button would change what it selects.
        b->setName(std::to_string(i));
        if (auto* click = b->get<crown::UiButton>()) {
            crown::Ref<Entity> self = b;
            click->addClickListener([this, self] {
                if (Entity* pressed = self.get()) changeSelection(std::atoi(pressed->name().c_str()), pressed);
            });
        }
        if (!first) first = b;
    }
    // Fills the labels and the unlock button before the player has pressed anything.
    changeSelection(0, first);
}

// ---- The panel -----------------------------------------------------------------------------------------------

void Shop::openPanel() {
    show(shopPanel.get(), true);
}

void Shop::closePanel() {
    show(shopPanel.get(), false);
}

void Shop::changeSelection(int unit, Entity* button) {
    selected = unit;
    selectedButton = button;
    // All outlines go off before the new one goes on; the other way round would clear the new one
    // too.
    if (Entity* panel = buttonPanel.get()) setOutlines(*panel, false);
    if (button) setOutlines(*button, true);

    if (manager && unit >= 0 && static_cast<size_t>(unit) < manager->troops.size()) {
        const SoldierFacts facts = factsOf(world(), manager->troops[static_cast<size_t>(unit)].deployableTroops);
        setText(unitNameLabel.get(), facts.name);
        setText(damageLabel.get(), battleground::plainNumber(facts.damage));
        setText(healthLabel.get(), battleground::plainNumber(facts.lives));
        setText(rangeLabel.get(), battleground::plainNumber(facts.range));
        setText(speedLabel.get(), battleground::plainNumber(facts.speed));
    }

    if (unlocked(unit)) {
        showUnlockButton(false, unlockedColor, "Unlocked");
        show(unitPrice.get(), false);
        return;
    }
    const int32_t price = priceOf(unit);
    // A purse equal to the price is enough, matching the test in unlock: with 10 gems a price of
    // 10 can be paid and 11 cannot.
    if (world().prefs().getInt(gemsKey) < price)
        showUnlockButton(false, lockedColor, "Locked");
    else
        showUnlockButton(true, unlockableColor, "Unlock unit");
    show(unitPrice.get(), true);
    setText(unitPrice.get(), std::to_string(price));
}

void Shop::showUnlockButton(bool enabled, crown::Color colour, std::string_view words) {
    Entity* b = unlockButton.get();
    if (!b) return;
    if (auto* click = b->get<crown::UiButton>()) click->interactable = enabled;
    if (auto* image = b->get<crown::UiImage>()) image->color = colour;
    setText(b, std::string(words));
}

// The button is only enabled when the price is affordable; a call from anywhere else that could not pay, or
// that buys a unit already owned, changes nothing, so the purse never goes below 0.
void Shop::unlock() {
    crown::PreferenceStore& prefs = world().prefs();
    // Raised to 0 so that a negative price cannot add gems to the purse.
    const int32_t price = std::max(0, priceOf(selected));
    const int32_t purse = prefs.getInt(gemsKey);
    if (unlocked(selected) || purse < price) return;
    prefs.setInt(gemsKey, purse - price);
    // The label reads the store, so this has to follow the write of the new purse.
    updateGemsLabel();
    prefs.setInt(unitKey(selected), 1);
    show(unitPrice.get(), false);
    showUnlockButton(false, unlockedColor, "Unlocked");
    if (Entity* b = selectedButton.get())
        if (auto* image = b->get<crown::UiImage>()) image->color = crown::Color::white();
}

void Shop::updateGemsLabel() {
    setText(gemsLabel.get(), std::to_string(world().prefs().getInt(gemsKey)));
}

// ---- Gems ----------------------------------------------------------------------------------------------------

void Shop::update() {
    // Counting comes first, so the tick that ends the match still adds its time to the defeat
    // award.
    earnGems();
    awardOnce();
    hideUnitsButtonOnceStarted();
}

void Shop::earnGems() {
    const crown::World& w = world();
    // Fractions are kept until the award: at 0.1 a second, 45 seconds collect about 4.5.
    if (w.time.timeScale > 0) gems += static_cast<double>(w.time.deltaTime) * gemAmount;
}

// A victory and a defeat seen on the same tick pay the victory.
void Shop::awardOnce() {
    // Later ticks stop here, so an outcome flag that stays set is not paid again.
    if (assignedGems) return;
    if (Manager::victory)
        addGems(gemsVictory);
    else if (Manager::gameOver)
        addGems(static_cast<int>(std::min<double>(std::trunc(gems), maxDefeatGems)));
    else
        return;
    assignedGems = true;
}

void Shop::hideUnitsButtonOnceStarted() {
    // Testing the button as well means it is switched off once and not on every tick.
    if (!shown(Manager::StartMenu) && shown(unitsButton)) show(unitsButton.get(), false);
}

void Shop::addGems(int count) {
    show(gemLabel.get(), true);
    setText(gemLabel.get(), std::to_string(count));
    crown::PreferenceStore& prefs = world().prefs();
    prefs.setInt(gemsKey, prefs.getInt(gemsKey) + count);
    // The caller must have worked out its count by now, as awardOnce does, because the match's
    // collected gems are dropped here, also after a victory that ignored them.
    gems = 0;
}
