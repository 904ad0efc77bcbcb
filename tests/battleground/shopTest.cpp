// The unit shop: gems earned at the end of a match, the shop panel's buttons, prices and unlocking, and the
// whole way from the start panel's units button to a deploy button for the bought unit.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Shop.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;

// Taps played into the next frames: down one frame, up the next.
class Taps final : public InputSource {
public:
    // Queues two steps, a press and then a release at the same point. Since fill hands out one
    // step per call, a tap needs two frames to play out, and several queued taps run one after
    // another.
    void tap(Vec2 at) {
        steps.push_back({at, true});
        steps.push_back({at, false});
    }
    // True as soon as the last step has been handed to a frame, so a loop that runs frames until
    // this holds also runs the frame with the release in it.
    bool done() const { return steps.empty(); }
    // Plays at most one step into the frame's input. With nothing queued it returns before
    // touching the state, so idle frames get no mouse position or button from here.
    void fill(InputState& s, World&) override {
        if (steps.empty()) return;
        const auto [at, down] = steps.front();
        steps.pop_front();
        s.mousePosition = at;
        if (down) {
            // The press frame reports both the down edge and the held state, while the release
            // frame reports only the up edge.
            s.mouseDown[mouseLeft] = s.mouseHeld[mouseLeft] = true;
        } else {
            s.mouseUp[mouseLeft] = true;
        }
    }

private:
    std::deque<std::pair<Vec2, bool>> steps;
};

struct ShopOptions {
    // Gem price per unit, indexed like the deployment's troops. The fixture adds three troops, so
    // a test that replaces this list keeps three entries.
    std::vector<int32_t> prices{0, 10, 20};
    // Stored before the shop is spawned, so its first tick already finds these gems and bought
    // units.
    std::map<std::string, int32_t> prefs;
    // Gems earned per second of scaled play, paid on a defeat up to maxDefeatGems: 40 s give 20,
    // while 100 s would give 50 and are cut to 30.
    float gemAmount = 0.5f;
    int32_t maxDefeatGems = 30;
    int32_t gemsVictory = 15;
    bool deployment = true;  // the level has a CharacterManager
};

// The shop panel as the game ships it, over a level whose deployment has three troops.
class ShopField {
public:
    // Builds the surroundings first (start panel, deployment, preferences, match screen), then
    // spawns the shop, overrides its fields and runs one frame. The order matters because that
    // first tick builds the buttons and settles what is owned from what it finds. If the template
    // yields no shop, the pointer stays null and no frame runs, which is why tests assert on it
    // before using it.
    explicit ShopField(ShopOptions o = {}) {
        World& w = b.world;
        w.setInputSource(&taps);
        // These flags are static and outlive a fixture. A case that ended in victory or defeat
        // would otherwise hand its result to the next case's shop on its first tick.
        Manager::victory = Manager::gameOver = false;
        startPanel = w.createEntity("Start panel");
        Manager::StartMenu = startPanel;
        if (o.deployment) {
            Entity* m = w.createEntity("Manager");
            // Added with false and woken explicitly further down, once the troops have been filled
            // in.
            manager = static_cast<CharacterManager*>(m->addComponent(classOf<CharacterManager>(), false));
            for (const char* soldier :
                 {"battleground/swordsman_player", "battleground/archer_player", "battleground/heavy_player"}) {
                Troop t;
                t.deployableTroops.name = soldier;
                t.troopCosts = 100;
                // Skips the 13 characters of the folder prefix by pointer arithmetic, so
                // "battleground/archer_player" becomes "unit_archer_player". This holds only while
                // every name in the list starts with that prefix.
                t.buttonImage = std::string("unit_") + (soldier + std::string_view("battleground/").size());
                manager->troops.push_back(t);
            }
            w.wakeComponent(manager);
        }
        for (const auto& [key, value] : o.prefs) w.prefs().setInt(key, value);
        Entity* canvas = w.createEntity("Match screen");
        canvas->add<Canvas>();
        unitsButton = w.createEntity("Units button");
        unitsButton->setParent(canvas, false);
        gemLabel = w.createEntity("Gem award");
        gemLabel->setParent(canvas, false);
        w.createEntity("Gem count")->setParent(gemLabel, false);
        // The text sits on the label's only child and not on the label itself, so textOf has to
        // search below the entity it is given.
        gemLabel->children()[0]->add<UiText>();
        gemLabel->setActive(false);

        shopEntity = w.spawn("battleground/ui/unitShop", {}, Quat::identity());
        shop = shopEntity ? shopEntity->get<Shop>() : nullptr;
        if (!shop) return;
        // The template's own values are replaced between spawning and the first tick, so the
        // buttons and the stored purchases come from the test's prices.
        shop->gemCounts = o.prices;
        shop->gemAmount = o.gemAmount;
        shop->maxDefeatGems = o.maxDefeatGems;
        shop->gemsVictory = o.gemsVictory;
        shop->gemLabel = gemLabel;
        shop->unitsButton = unitsButton;
        b.runFrames(1);  // the shop's first tick
    }

    // A key that was never stored reads as 0, which the tests without any gems in their
    // preferences rely on.
    int gems() { return b.world.prefs().getInt("gems"); }
    int unitKey(int unit) { return b.world.prefs().getInt("unit" + std::to_string(unit)); }
    // Shop buttons are named after their unit's index in decimal, so unit 2 is the child called
    // "2".
    Entity* shopButton(int unit) { return shop->buttonPanel->findChild(std::to_string(unit)); }
    // A missing entity or text gives a marker string, so the comparison fails with a readable
    // message and no null pointer is followed.
    std::string textOf(const Ref<Entity>& e) {
        const UiText* t = e ? e->getInChildren<UiText>(true) : nullptr;
        return t ? t->text : "<no text>";
    }
    UiButton* unlockButton() { return shop->unlockButton->get<UiButton>(); }
    // Goes through the input source and the UI instead of calling the shop, so the widget has to
    // be reachable on screen. The centre is measured once, before the two frames of the tap run.
    void tap(Entity* widget) {
        const ScreenRect r = b.world.ui().screenRectOf(*widget);
        taps.tap(r.center());
        while (!taps.done()) b.runFrames(1);
    }

    BattleWorld b;
    Taps taps;
    CharacterManager* manager = nullptr;
    Entity* startPanel = nullptr;
    Entity* unitsButton = nullptr;
    Entity* gemLabel = nullptr;
    Entity* shopEntity = nullptr;
    Shop* shop = nullptr;
};

// ---- Awards -----------------------------------------------------------------------------------------------

TEST(ShopAwards, AVictoryPaysItsAwardAndADefeatTheGemsOfItsTimeUpToTheCap) {
    struct Case {
        const char* name;
        float seconds;    // of play before the result
        float timeScale;  // while they pass
        bool victory, defeat;
        int award;
    };
    // A defeat pays scaled seconds times 0.5, without the fraction: 3 s make 1.5 and pay 1, and 60
    // s at half speed count as 30 and pay 15. A victory pays the flat 15 however long the match
    // was, and it wins when both flags are set on one tick.
    const Case cases[] = {
        {"defeat after 100 s at 0.5, cap 30", 100, 1, false, true, 30},
        {"defeat after 40 s at 0.5", 40, 1, false, true, 20},
        {"defeat after 3 s", 3, 1, false, true, 1},
        {"victory after 100 s", 100, 1, true, false, 15},
        {"victory after 2 s", 2, 1, true, false, 15},
        {"victory and defeat on one tick", 40, 1, true, true, 15},
        {"defeat after 100 s at time scale 0", 100, 0, false, true, 0},
        {"defeat after 30 s at half speed", 60, 0.5f, false, true, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopField f({.prefs = {{"gems", 7}}});
        ASSERT_NE(f.shop, nullptr);
        EXPECT_FALSE(f.gemLabel->activeSelf()) << "the award waits hidden";
        // Set after the fixture's first tick, so that one frame has still passed at the normal
        // scale. It adds less than a whole gem, and the case at scale 0 expects an award of 0.
        f.b.world.time.timeScale = c.timeScale;
        f.b.runSeconds(c.seconds);
        EXPECT_EQ(f.gems(), 7) << "nothing is paid before the result";
        Manager::victory = c.victory;
        Manager::gameOver = c.defeat;
        f.b.runFrames(1);
        EXPECT_EQ(f.gems(), 7 + c.award);
        EXPECT_TRUE(f.gemLabel->activeSelf());
        EXPECT_EQ(f.textOf(f.gemLabel), std::to_string(c.award));
        EXPECT_TRUE(f.shop->awarded());
        EXPECT_EQ(f.shop->collectedGems(), 0);
        // Once per match, however long the result stands.
        f.b.world.time.timeScale = 1;
        f.b.runSeconds(20);
        EXPECT_EQ(f.gems(), 7 + c.award);
    }
}

// ---- Buttons, prices and unlocking ------------------------------------------------------------------------

TEST(ShopUnlocking, EachUnitShowsWhetherItIsOwnedAffordableOrOutOfReach) {
    struct Case {
        const char* name;
        std::vector<int32_t> prices;
        std::map<std::string, int32_t> prefs;
        int unit;
        const char* words;
        bool enabled;
        bool priceShown;
        const char* price;
        bool greyed;  // the unit's shop button
    };
    // The edge is at gems equal to the price: 19 against 20 is locked, 20 against 20 can be
    // bought. Ownership comes from a price of 0, a stored unit key of 1, or being unit 0, which
    // counts as owned even at price 9 with its key stored as 0.
    const Case cases[] = {
        {"a free unit is unlocked at once", {0, 0, 20}, {}, 1, "Unlocked", false, false, "", false},
        {"unit 0 is owned whatever its price", {9, 10, 20}, {{"unit0", 0}}, 0, "Unlocked", false, false, "", false},
        {"one gem short", {0, 10, 20}, {{"gems", 19}}, 2, "Locked", false, true, "20", true},
        {"exactly the price", {0, 10, 20}, {{"gems", 20}}, 2, "Unlock unit", true, true, "20", true},
        {"bought before", {0, 10, 20}, {{"unit2", 1}}, 2, "Unlocked", false, false, "", false},
        {"no gems at all", {0, 10, 20}, {}, 1, "Locked", false, true, "10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopField f({.prices = c.prices, .prefs = c.prefs});
        ASSERT_NE(f.shop, nullptr);
        ASSERT_EQ(f.shop->buttonPanel->childCount(), 3);
        Entity* button = f.shopButton(c.unit);
        ASSERT_NE(button, nullptr);
        f.shop->changeSelection(c.unit, button);
        EXPECT_EQ(f.textOf(f.shop->unlockButton), c.words);
        EXPECT_EQ(f.unlockButton()->interactable, c.enabled);
        const Color colour = f.shop->unlockButton->get<UiImage>()->color;
        // The words decide first, because an owned unit and one out of reach both have a disabled
        // button and the enabled flag alone could not tell their colours apart.
        EXPECT_EQ(colour, std::string(c.words) == "Unlocked"
                              ? f.shop->unlockedColor
                              : (c.enabled ? f.shop->unlockableColor : f.shop->lockedColor));
        EXPECT_EQ(f.shop->unitPrice->activeSelf(), c.priceShown);
        // An owned unit hides its price, so the text is compared only while it is shown and the
        // empty string in those cases is never used.
        if (c.priceShown) {
            EXPECT_EQ(f.textOf(f.shop->unitPrice), c.price);
        }
        // The tint follows ownership and not affordability: a unit that could be bought right now
        // is still greyed until it is.
        EXPECT_EQ(button->get<UiImage>()->color, c.greyed ? Shop::lockedTint : Color::white());
        EXPECT_EQ(f.shop->selectedUnit(), c.unit);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.shopButton(i)->get<UiOutline>()->enabled(), i == c.unit) << "only the shown unit is outlined";
    }
}

TEST(ShopUnlocking, BuyingTakesThePriceOnceAndNeverTakesTheGemsBelowZero) {
    struct Case {
        const char* name;
        int gems;
        int unit;
        int presses;
        int gemsAfter;
        bool unlocked;
    };
    // Unit 2 costs 20 and unit 1 costs 10. Two presses with 45 gems leave 25 and not 5, because
    // the second finds the unit already owned. Unit 0 is owned from the first tick, so pressing
    // for it costs nothing.
    const Case cases[] = {
        {"affordable", 25, 2, 1, 5, true},     {"exactly the price", 20, 2, 1, 0, true},
        {"pressed twice", 45, 2, 2, 25, true}, {"one short", 19, 2, 1, 19, false},
        {"nothing at all", 0, 1, 1, 0, false}, {"a unit already owned", 30, 0, 1, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopField f({.prefs = {{"gems", c.gems}}});
        ASSERT_NE(f.shop, nullptr);
        Entity* button = f.shopButton(c.unit);
        f.shop->changeSelection(c.unit, button);
        // Calls the shop directly, past the button's disabled state, so the refusal has to come
        // from unlock itself.
        for (int i = 0; i < c.presses; ++i) f.shop->unlock();
        EXPECT_EQ(f.gems(), c.gemsAfter);
        EXPECT_GE(f.gems(), 0);
        EXPECT_EQ(f.shop->unlocked(c.unit), c.unlocked);
        EXPECT_EQ(f.textOf(f.shop->gemsLabel), std::to_string(c.gemsAfter));
        // No new selection is made after the purchase, so unlock must have refreshed the panel and
        // the shop button on its own.
        if (c.unlocked) {
            EXPECT_EQ(f.textOf(f.shop->unlockButton), "Unlocked");
            EXPECT_FALSE(f.unlockButton()->interactable);
            EXPECT_FALSE(f.shop->unitPrice->activeSelf());
            EXPECT_EQ(button->get<UiImage>()->color, Color::white());
        }
    }
}

TEST(ShopPanel, TheFirstTickBuildsAButtonPerTroopShowsUnitZeroAndHidesThePanel) {
    ShopField f({.prefs = {{"gems", 12}}});
    ASSERT_NE(f.shop, nullptr);
    std::vector<std::string> names, sprites;
    for (Entity* b : f.shop->buttonPanel->children()) {
        names.push_back(b->name());
        sprites.push_back(b->get<UiImage>()->sprite);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(sprites, (std::vector<std::string>{"unit_swordsman_player", "unit_archer_player", "unit_heavy_player"}));
    EXPECT_EQ(f.unitKey(0), 1) << "unit 0 costs nothing and is stored as bought";
    EXPECT_EQ(f.unitKey(1), 0);
    EXPECT_FALSE(f.shop->panel()->activeSelf());
    EXPECT_EQ(f.shop->selectedUnit(), 0);
    EXPECT_EQ(f.shop->selectedShopButton(), f.shopButton(0));
    EXPECT_EQ(f.textOf(f.shop->gemsLabel), "12");
    // The unit's soldier, as its template says.
    f.shop->changeSelection(2, f.shopButton(2));
    // These figures belong to the heavy's soldier template, so changing that template means
    // changing them here too. The panel is still hidden at this point; selecting a unit fills its
    // labels all the same.
    EXPECT_EQ(f.textOf(f.shop->unitNameLabel), "Heavy");
    EXPECT_EQ(f.textOf(f.shop->damageLabel), "38");
    EXPECT_EQ(f.textOf(f.shop->healthLabel), "320");
    EXPECT_EQ(f.textOf(f.shop->rangeLabel), "12");
    EXPECT_EQ(f.textOf(f.shop->speedLabel), "2");
}

TEST(ShopPanel, TappingAShopButtonShowsItsUnitAndTheUnlockButtonBuysIt) {
    ShopField f({.prefs = {{"gems", 30}}});
    ASSERT_NE(f.shop, nullptr);
    // The first tick left the panel hidden, so it has to be opened before its buttons can be
    // tapped.
    f.shop->openPanel();
    f.tap(f.shopButton(2));
    EXPECT_EQ(f.shop->selectedUnit(), 2);
    EXPECT_EQ(f.textOf(f.shop->unlockButton), "Unlock unit");
    f.tap(f.shop->unlockButton.get());
    EXPECT_EQ(f.gems(), 10);
    EXPECT_EQ(f.unitKey(2), 1);
    // A disabled button takes no tap: nothing more is charged.
    f.tap(f.shop->unlockButton.get());
    EXPECT_EQ(f.gems(), 10);
    f.shop->closePanel();
    EXPECT_FALSE(f.shop->panel()->activeSelf());
}

TEST(ShopPanel, TheUnitsButtonGoesOnceTheStartPanelIsGone) {
    ShopField f;
    ASSERT_NE(f.shop, nullptr);
    // Several frames with the start panel still active show that the button does not vanish merely
    // because time passes.
    f.b.runFrames(3);
    EXPECT_TRUE(f.unitsButton->activeSelf()) << "shown while the start panel is";
    f.startPanel->setActive(false);
    f.b.runFrames(1);
    EXPECT_FALSE(f.unitsButton->activeSelf());
}

TEST(ShopPanel, WithoutADeploymentTheShopRemovesItself) {
    ShopOptions alone;
    alone.deployment = false;
    ShopField f(alone);
    // The shop was removed during the fixture's own frame, so this pointer is only compared with
    // null to show that the spawn had worked.
    ASSERT_NE(f.shopEntity, nullptr);
    EXPECT_EQ(f.b.world.find("Unit shop"), nullptr);
    Manager::victory = true;
    f.b.runFrames(2);
    EXPECT_EQ(f.gems(), 0) << "a removed shop pays nothing";
}

TEST(ShopChecks, EveryTroopOfTheLevelNeedsAGemPrice) {
    struct Case {
        const char* name;
        const char* prices;
        bool fails;
    };
    const Case cases[] = {{"one price per troop", "[0, 20]", false},
                          {"a price short", "[0]", true},
                          {"a price too many", "[0, 20, 45]", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleWorld b;
        // The level has two troops, and the case's price list is spliced in as raw JSON. The
        // closing text after it ends the fields, the component, its list, the entity, the entity
        // list and the document, in that order.
        const std::string text = std::string(R"({"entities": [
            {"id": "m", "name": "Manager", "components": [{"type": "CharacterManager", "fields": {"troops": [
                {"deployableTroops": "battleground/swordsman_player", "troopCosts": 100},
                {"deployableTroops": "battleground/heavy_player", "troopCosts": 300}]}}]},
            {"id": "s", "name": "Unit shop", "components": [{"type": "Shop", "fields": {"gemCounts": )") +
                                 c.prices + "}}]}]}";
        std::vector<LoadIssue> issues;
        ASSERT_TRUE(loadSceneText(b.world, text, "inline", issues));
        runComponentChecks(b.world, "inline", issues);
        bool named = false;
        // Loading and checking append to the same list, so only issues naming this field count and
        // unrelated ones do not decide the case.
        for (const LoadIssue& i : issues) named = named || i.field == "gemCounts";
        EXPECT_EQ(named, c.fails);
    }
}

// ---- In a level --------------------------------------------------------------------------------------------

// The whole way as a player goes it: the start panel's units button opens the shop, a tap on the heavy's
// button and on "Unlock unit" buys it, and the match then gives it a deploy button.
TEST(ShopInALevel, AUnitBoughtFromTheStartPanelGetsADeployButton) {
    BattleWorld b;
    Taps taps;
    b.world.setInputSource(&taps);
    // Stored before the level loads, and enough for the heavy, whose price is checked below to lie
    // between 1 and 21.
    b.world.prefs().setInt("gems", 21);
    std::string error;
    ASSERT_TRUE(b.world.loadSceneNow("scene4", error)) << error;
    b.runFrames(2);
    Shop* shop = b.world.findComponent<Shop>();
    ASSERT_NE(shop, nullptr) << "scene4 has a shop";
    CharacterManager* deployment = b.world.findComponent<CharacterManager>();
    ASSERT_NE(deployment, nullptr);
    // A failed assertion in here leaves only the lambda, not the test, so the lines after a failed
    // tap still run.
    auto tap = [&](Entity* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->activeInHierarchy()) << widget->name();
        taps.tap(b.world.ui().screenRectOf(*widget).center());
        while (!taps.done()) b.runFrames(1);
    };
    // Each troop's price in the level: its own units free, the heavy and the wizard for gems.
    int heavy = -1;
    for (size_t i = 0; i < deployment->troops.size(); ++i)
        if (deployment->troops[i].deployableTroops.name == "battleground/heavy_player") heavy = static_cast<int>(i);
    // Rejects both -1, when the level has no heavy, and 0, since unit 0 is owned from the start
    // and could not show a purchase.
    ASSERT_GT(heavy, 0);
    ASSERT_EQ(shop->gemCounts.size(), deployment->troops.size());
    EXPECT_LE(shop->priceOf(heavy), 21);
    EXPECT_GT(shop->priceOf(heavy), 0);

    tap(shop->unitsButton.get());
    ASSERT_TRUE(shop->panel()->activeInHierarchy());
    tap(shop->buttonPanel->findChild(std::to_string(heavy)));
    EXPECT_EQ(shop->selectedUnit(), heavy);
    tap(shop->unlockButton.get());
    EXPECT_EQ(b.world.prefs().getInt("gems"), 21 - shop->priceOf(heavy));
    tap(shop->panel()->findChild("Shop board/Close button"));
    EXPECT_FALSE(shop->panel()->activeInHierarchy());
    tap(b.world.find("Start button"));
    b.runSeconds(1);
    std::vector<std::string> buttons;
    for (Entity* e : b.world.find("Character buttons")->children()) buttons.push_back(e->name());
    std::vector<std::string> expected;
    // Expects the free troops and the one just bought, in troop order. With prices 0, 0, 20, 45
    // and the heavy at index 2, that would be "0", "1", "2", and the last troop would get no
    // button.
    for (size_t i = 0; i < deployment->troops.size(); ++i)
        if (shop->priceOf(static_cast<int>(i)) < 1 || static_cast<int>(i) == heavy)
            expected.push_back(std::to_string(i));
    EXPECT_EQ(buttons, expected);
    EXPECT_FALSE(shop->unitsButton->activeSelf()) << "the shop closes with the start panel";
}

}  // namespace
}  // namespace crown
