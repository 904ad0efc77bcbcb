/*
 * Runs the player's side of a battle: gold and income, the unit buttons, deploying, the bomb and
 * the selection of knights. The buttons only set state, such as the chosen unit or the bomb being
 * placed; update then casts one ray through the pointer and uses its hit for deploying, bombing
 * and ending a drag. It also keeps the selection rectangle and the list of knights, from which
 * onGUI marks the soldiers inside. Gold, the order marker and the selection mode are static and
 * shared with the soldiers or later levels, so start puts gold and mode back.
 */
#include "battleground/CharacterManager.h"

#include <algorithm>
#include <cmath>

#include "battleground/Character.h"
#include "battleground/Mobile.h"
#include "battleground/Settings.h"
#include "battleground/numberText.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

using crown::Entity;
using crown::Vec2;
using crown::Vec3;

int32_t CharacterManager::gold = CharacterManager::startGold;
// Written by Character when a selected soldier takes a move order.
crown::Vec3 CharacterManager::clickedPos{};
// The marker of a move order: found in awake, placed and shown by the soldiers, hidden when
// selection mode ends.
crown::Ref<crown::Entity> CharacterManager::target;
bool CharacterManager::selectionMode = false;

namespace {

constexpr std::string_view groundTag = "Battle ground";
constexpr std::string_view knightTag = "Knight";
constexpr std::string_view enemyTag = "Enemy";
constexpr float rayLength = 10000;
constexpr crown::Color loadingColor{1, 0, 0, 1};
constexpr crown::Color readyColor{0, 1, 1, 1};
constexpr crown::Color selectionOnColor{1, 0, 0, 1};

// Accepts null, so a scene without one of the optional entities needs no test at each call.
void show(Entity* e, bool shown) {
    if (e) e->setActive(shown);
}

void deselect(const std::vector<Entity*>& soldiers) {
    for (Entity* e : soldiers) {
        // The list holds plain pointers gathered earlier, so a soldier may have been destroyed
        // since.
        if (e->isDestroyed()) continue;
        Character* c = e->get<Character>();
        if (!c) continue;
        c->selected = false;
        show(c->selectedObject.get(), false);
    }
}

crown::UiText* textBelow(Entity* e) {
    return e ? e->getInChildren<crown::UiText>(true) : nullptr;
}

}  // namespace

void Troop::declare(crown::RecordBuilder<Troop>& b) {
    b.field("deployableTroops", &Troop::deployableTroops)
        .field("troopCosts", &Troop::troopCosts)
        .field("buttonImage", &Troop::buttonImage);
}

// The methods are registered by name as well, and the names are in use: start repeats \"AddGold\"
// and the built buttons call \"selectUnit\". Renaming one here means changing those strings too.
void CharacterManager::declare(crown::ClassBuilder<CharacterManager>& b) {
    b.field("troops", &CharacterManager::troops)
        .field("button", &CharacterManager::button)
        .field("newUnitEffect", &CharacterManager::newUnitEffect)
        .field("cursorTexture", &CharacterManager::cursorTexture)
        .field("cursorTexture1", &CharacterManager::cursorTexture1)
        .field("rectangleStyle", &CharacterManager::rectangleStyle)
        .field("highlightSelectedButton", &CharacterManager::highlightSelectedButton)
        .field("buttonHighlight", &CharacterManager::buttonHighlight)
        .field("bombLoadingSpeed", &CharacterManager::bombLoadingSpeed)
        .field("BombRange", &CharacterManager::BombRange)
        .field("bombExplosion", &CharacterManager::bombExplosion)
        .field("deselectKey", &CharacterManager::deselectKey)
        .field("mobileDragInput", &CharacterManager::mobileDragInput)
        .field("originalPreviewSize", &CharacterManager::originalPreviewSize)
        .field("dragPreviewSize", &CharacterManager::dragPreviewSize)
        .method("addCharacterButtons", &CharacterManager::addCharacterButtons)
        .method("selectUnit", &CharacterManager::selectUnit)
        .method("placeBomb", &CharacterManager::placeBomb)
        .method("selectCharacters", &CharacterManager::selectCharacters)
        .method("AddGold", &CharacterManager::AddGold)
        .check([](CharacterManager& m, crown::CheckContext& ctx) {
            // In a running level an unknown name gives Key::None, which update takes as no
            // deselect key at all.
            if (crown::keyFromName(m.deselectKey) == crown::Key::None)
                ctx.fail("deselectKey", "\"" + m.deselectKey + "\" is not a key name");
            // The failure names the entry by its index, such as troops[2].deployableTroops for the
            // third.
            for (size_t i = 0; i < m.troops.size(); ++i)
                if (m.troops[i].deployableTroops.empty())
                    ctx.fail("troops[" + std::to_string(i) + "].deployableTroops", "a troop needs a soldier template");
        });
}

// ---- Creation and first tick ----------------------------------------------------------------------------

void CharacterManager::awake() {
    crown::World& w = world();
    // Parent of the soldiers deployed by CreateUnit.
    characterParent = w.createEntity("Characters");
    // These entities may start hidden, so the search includes hidden ones. One that the scene
    // lacks leaves its reference empty, and each use tests for that.
    selectButton = w.findEvenHidden("Character selection button");
    characterList = w.findEvenHidden("Character buttons");
    goldText = w.findEvenHidden("gold text");
    addedGoldText = w.findEvenHidden("added gold text");
    goldWarning = w.findEvenHidden("gold warning");
    bombLoadingBar = w.findEvenHidden("Loading bar");
    bombButton = w.findEvenHidden("Bomb button");
    bombRange = w.findEvenHidden("Bomb range");
    target = w.findEvenHidden("target");

    // Dragging units out of their buttons needs the \"Mobile\" entity. Where it is in use, the
    // outline around the chosen button is switched off and the phone's unit button is shown.
    if (!w.find("Mobile")) {
        mobileDragInput = false;
    } else if (mobileDragInput) {
        highlightSelectedButton = false;
        show(w.findWithTagEvenHidden("Mobile units button"), true);
    }
}

void CharacterManager::start() {
    show(target.get(), false);
    world().setCursor(cursorTexture, {0, 0});
    // Static, so the amount left from the last level would otherwise carry over.
    gold = startGold;
    // The mode is shared by the whole game; a level left in selection mode must not start the next one with
    // taps that deploy nothing under a deploy cursor and a white selection button.
    selectionMode = false;
    show(addedGoldText.get(), false);
    show(goldWarning.get(), false);
    // Game time: nothing is paid while the match waits at time scale 0.
    invokeRepeating("AddGold", firstIncomeDelay, incomePeriod);
    show(bombRange.get(), false);
    isPlacingBomb = false;
}

// ---- Unit buttons -----------------------------------------------------------------------------------------

void CharacterManager::addCharacterButtons() {
    crown::World& w = world();
    // Only a scene with a shop hides locked troops; without one every troop gets a button.
    const bool shop = w.find("Unit shop") != nullptr;
    // The soldiers' templates are made in a world of their own to read their damage and lives: the battle
    // must not see them.
    crown::World scratch(w.assets());
    // Counts buttons, not troops, so that a locked troop leaves no gap: with troop 1 locked, troop
    // 2 takes the second place in the row but keeps the name \"2\".
    int made = 0;
    for (size_t i = 0; i < troops.size(); ++i) {
        Troop& troop = troops[i];
        // The first troop is open from the start; the others need a stored 1 under their own key,
        // such as \"unit3\".
        const bool unlocked = i == 0 || w.prefs().getInt("unit" + std::to_string(i)) == 1;
        if (shop && !unlocked) continue;
        Entity* b = w.spawn(button, {}, crown::Quat::identity());
        if (!b) continue;
        if (Entity* list = characterList.get()) b->setParent(list, false);
        b->setName(std::to_string(i));
        // A row from the list's left edge, in the order of the troops; the template says how tall.
        if (auto* rect = b->get<crown::UiRect>())
            rect->anchoredPosition.x = static_cast<float>(made) * (rect->sizeDelta.x + buttonGap);
        ++made;
        if (auto* outline = b->get<crown::UiOutline>()) {
            outline->effectColor = buttonHighlight;
            outline->setEnabled(i == 0 && highlightSelectedButton);
        }
        // A troop without a picture keeps the template's own rather than showing a blank.
        if (auto* image = b->get<crown::UiImage>(); image && !troop.buttonImage.empty())
            image->sprite = troop.buttonImage;
        // Stay 0 on the button when the template cannot be spawned or has no Character.
        float damage = 0, lives = 0;
        if (Entity* soldier = scratch.spawn(troop.deployableTroops, {}, crown::Quat::identity()))
            if (const Character* c = soldier->get<Character>()) damage = c->damage, lives = c->lives;
        if (crown::UiText* text = textBelow(b))
            text->text = "Price: " + std::to_string(troop.troopCosts) +
                         "\n Damage: " + battleground::plainNumber(damage) +
                         "\n Lives: " + battleground::plainNumber(lives);
        // The button's buttonStats chooses the unit as soon as it is pressed, so that a drag can begin; a
        // button without one chooses it on a click.
        if (auto* click = b->get<crown::UiButton>(); click && !b->getByClassName("buttonStats")) {
            // Does in code what a scene would set up: a click calls selectUnit on this entity with
            // the troop's index as text.
            crown::MethodBinding choose;
            choose.target = &entity();
            choose.component = std::string(className);
            choose.method = "selectUnit";
            choose.argument = std::to_string(i);
            click->onClick.push_back(std::move(choose));
        }
        // Kept for the outline, the tint for too little gold and the drag; all of them skip a
        // troop without a button.
        troop.button = b;
    }
}

void CharacterManager::selectUnit(int unit) {
    // The number can come from a button's text argument, so it is tested before it is used as an
    // index.
    if (unit < 0 || static_cast<size_t>(unit) >= troops.size()) {
        crown::Log::write("selectUnit: no troop " + std::to_string(unit) + " (the level has " +
                          std::to_string(troops.size()) + ")");
        return;
    }
    Troop& chosen = troops[static_cast<size_t>(unit)];
    if (highlightSelectedButton) {
        // Clears every outline first, so that one button at most is highlighted.
        for (Troop& t : troops)
            if (Entity* b = t.button.get())
                if (auto* outline = b->get<crown::UiOutline>()) outline->setEnabled(false);
        if (Entity* b = chosen.button.get())
            if (auto* outline = b->get<crown::UiOutline>()) outline->setEnabled(true);
    }
    // Set before the drag begins, because the release deploys whatever selectedUnit says.
    selectedUnit = unit;
    // The price is tested here, at the start of the drag; a unit that is too dear is chosen but
    // cannot be dragged.
    if (mobileDragInput && !isPlacingBomb && gold >= chosen.troopCosts) beginDrag(chosen);
}

// Makes the picture that follows the finger. It is a fresh button from the template, stripped of
// what would make it act as one, and it stays until the release in update destroys it.
void CharacterManager::beginDrag(const Troop& chosen) {
    Entity* source = chosen.button.get();
    if (!source) return;
    // Leaves one preview at most, even if the last drag never saw its release.
    if (Entity* old = dragPreview.get()) world().destroy(old);
    Entity* copy = world().spawn(button, {}, crown::Quat::identity());
    if (!copy) return;
    // Under the settings menu's entity, which lies over the match screen; without one, the buttons' canvas.
    Entity* parent = settingsCarrier();
    if (!parent) {
        parent = source;
        while (parent->parent() && !parent->get<crown::Canvas>()) parent = parent->parent();
    }
    copy->setParent(parent, false);
    copy->setName("Drag preview");
    if (auto* image = copy->get<crown::UiImage>()) {
        if (!chosen.buttonImage.empty()) image->sprite = chosen.buttonImage;
        // The finger drops what lies under the picture, not the picture itself.
        image->raycastTarget = false;
    }
    if (auto* outline = copy->get<crown::UiOutline>()) outline->setEnabled(false);
    if (auto* click = copy->get<crown::UiButton>()) click->setEnabled(false);
    if (crown::UiText* text = textBelow(copy)) show(&text->entity(), false);
    // This component chooses a unit when pressed, which the preview must not do.
    if (crown::Component* stats = copy->getByClassName("buttonStats")) world().destroyComponent(stats);
    if (auto* rect = copy->get<crown::UiRect>()) {
        // With both anchors on one point the size no longer depends on the parent's, so the screen
        // size set below holds.
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->pivot = {0.5f, 0.5f};
        const crown::ScreenRect own = world().ui().screenRectOf(*source);
        const float side = static_cast<float>(dragPreviewSize);
        rect->setScreenSize(originalPreviewSize ? own.size() : Vec2{side, side});
        rect->setScreenPosition(world().input.mousePosition);
    }
    dragPreview = copy;
    // Opens the two drag steps at the end of update; the release closes them again.
    canDrag = true;
}

crown::Entity* CharacterManager::settingsCarrier() {
    // Climbs from the menu to the nearest entity carrying Settings, the menu itself included; null
    // when there is no menu or none above it carries one.
    for (Entity* e = Settings::settingsMenu.get(); e; e = e->parent())
        if (e->get<Settings>()) return e;
    return nullptr;
}

void CharacterManager::placeBomb() {
    // Only arms the placing; the press that drops or cancels the bomb is read in update. The
    // charge is not looked at here, as chargeBomb keeps the button from being pressed until it is
    // full.
    isPlacingBomb = true;
}

// ---- Each tick ----------------------------------------------------------------------------------------------

int32_t CharacterManager::chosenPrice() const {
    // Without a valid choice the price is 0, so no gold warning appears; CreateUnit then refuses
    // on its own.
    if (selectedUnit < 0 || static_cast<size_t>(selectedUnit) >= troops.size()) return 0;
    return troops[static_cast<size_t>(selectedUnit)].troopCosts;
}

void CharacterManager::update() {
    crown::World& w = world();
    const crown::InputState& input = w.input;

    chargeBomb();
    if (Entity* label = goldText.get())
        if (auto* text = label->get<crown::UiText>()) text->text = "Your Gold: " + std::to_string(gold);

    // One ray serves the whole tick, so the press, the bomb marker and the end of a drag agree on
    // the point under the pointer.
    crown::RaycastHit hit;
    bool hitSomething = false;
    if (crown::Camera* camera = w.mainCamera())
        hitSomething = w.raycast(camera->screenPointToRay(input.mousePosition), rayLength, hit) && hit.entity;
    const bool overInterface = input.pointerOverInterface;
    const bool phone = w.find("Mobile") != nullptr;
    const int32_t price = chosenPrice();

    if (input.getMouseButtonDown(crown::mouseLeft)) {
        // Only for presses on the field: pressing a button while poor brings no warning.
        if (gold < price && !overInterface) startRoutine(GoldWarning());
        if (hitSomething) {
            const bool onGround = hit.entity->compareTag(groundTag);
            // A press on the ground deploys only if nothing else claims it: no selection, no bomb,
            // no interface under the pointer, enough gold and, on a phone, deploy mode switched
            // on.
            if (onGround && !selectionMode && !isPlacingBomb && !overInterface && gold >= price &&
                (!phone || Mobile::deployMode) && !IsPointerOverUIObject())
                CreateUnit(hit);
            // The bomb takes any point the ray meets, be it ground, soldier or castle.
            if (isPlacingBomb && !overInterface)
                dropBomb(hit.point);
            else if (onGround && isPlacingBomb && overInterface) {
                // A press on the interface with the ground behind it calls the bomb off; the
                // charge is kept.
                isPlacingBomb = false;
                show(bombRange.get(), false);
            }
        }
    }

    if (hitSomething && isPlacingBomb && !overInterface)
        if (Entity* marker = bombRange.get()) {
            // The marker follows the pointer in x and z but hangs at a fixed height, from where
            // its light draws the range.
            marker->setPosition({hit.point.x, bombRangeHeight, hit.point.z});
            if (auto* light = marker->getInChildren<crown::SpotLight>(true)) light->spotAngle = BombRange;
            show(marker, true);
        }

    // On a phone selectionModeMove turns the same press into a move order, so no rectangle starts
    // then.
    if (input.getMouseButtonDown(crown::mouseLeft) && selectionMode && !isPlacingBomb &&
        (!phone || !Mobile::selectionModeMove)) {
        mouseDownPos = input.mousePosition;
        visible = isDown = true;
    }
    if (isDown) {
        // Also runs in the tick of the press, so a new rectangle starts with no size instead of
        // reaching to the end of the last one.
        mouseLastPos = input.mousePosition;
        if (input.getMouseButtonUp(crown::mouseLeft)) visible = isDown = false;
    }

    // Taken anew on every tick; the deselect key uses it below and onGUI uses it afterwards.
    w.findAllWithTag(knightTag, knights);
    const crown::Key deselectWith = crown::keyFromName(deselectKey);
    if (deselectWith != crown::Key::None && input.getKeyDown(deselectWith)) deselect(knights);

    if (input.getKeyDown(crown::Key::Space)) selectCharacters();

    // Done on every tick, since income, rewards and deployments all move the gold across the
    // prices.
    for (Troop& t : troops)
        if (Entity* b = t.button.get())
            if (auto* image = b->get<crown::UiImage>())
                image->color = gold < t.troopCosts ? poorTint : crown::Color::white();

    if (input.getMouseButtonUp(crown::mouseLeft) && mobileDragInput && canDrag) {
        // Cleared first, so one release ends the drag and deploys one unit at most.
        canDrag = false;
        if (Entity* p = dragPreview.get()) w.destroy(p);
        dragPreview = nullptr;
        // The price was tested when the drag began.
        if (hitSomething && input.touchCount() > 0 && !w.ui().isPointerOverInterface(input.touch(0).fingerId))
            CreateUnit(hit);
    }
    if (input.getMouseButton(crown::mouseLeft) && canDrag)
        if (Entity* p = dragPreview.get()) {
            if (auto* rect = p->get<crown::UiRect>()) rect->setScreenPosition(input.mousePosition);
            // The picture vanishes while the finger is over the interface, where letting go
            // deploys nothing.
            const bool clear = input.touchCount() == 0 || !w.ui().isPointerOverInterface(input.touch(0).fingerId);
            if (auto* image = p->get<crown::UiImage>()) image->setEnabled(clear);
        }
}

void CharacterManager::chargeBomb() {
    auto* bar = bombLoadingBar ? bombLoadingBar->get<crown::UiImage>() : nullptr;
    auto* bomb = bombButton ? bombButton->get<crown::UiButton>() : nullptr;
    if (bombProgress < 1) {
        // Grows from 0 to 1 by the speed per second: at 0.1 the bomb takes 10 seconds. A tick may
        // carry it slightly past 1; the next one cuts it back and only then opens the button.
        bombProgress += world().time.deltaTime * bombLoadingSpeed;
        if (bar) bar->color = loadingColor;
        if (bomb) bomb->interactable = false;
    } else {
        bombProgress = 1;
        if (bar) bar->color = readyColor;
        if (bomb) bomb->interactable = true;
    }
    if (bar) bar->fillAmount = bombProgress;
}

void CharacterManager::dropBomb(Vec3 point) {
    if (!bombExplosion.empty()) world().spawn(bombExplosion, point, crown::Quat::identity());
    // Starts the charge again, which also locks the bomb button from the next tick on.
    bombProgress = 0;
    isPlacingBomb = false;
    show(bombRange.get(), false);
    // A dead enemy dies on its own next tick, paying its reward and counting as a kill.
    const float reach = BombRange * 0.5f;
    for (Entity* e : world().findAllWithTag(enemyTag))
        if (crown::distance(e->position(), point) <= reach)
            if (Character* c = e->get<Character>()) c->lives = 0;
}

bool CharacterManager::IsPointerOverUIObject() const {
    // Asks the interface directly what lies under the pointer, in addition to the input's own
    // pointerOverInterface flag.
    return world().ui().hitTest(world().input.mousePosition) != nullptr;
}

// ---- Deploying --------------------------------------------------------------------------------------------

void CharacterManager::CreateUnit(const crown::RaycastHit& hit) {
    // The callers test the price, not this method: the press in the same tick, a drag when it
    // began.
    if (selectedUnit < 0 || static_cast<size_t>(selectedUnit) >= troops.size()) return;
    const Troop& troop = troops[static_cast<size_t>(selectedUnit)];
    crown::World& w = world();
    // The template is looked up by name once and then kept with the troop.
    if (!troop.deployableTroops.asset)
        troop.deployableTroops.asset = w.assets().findTemplate(troop.deployableTroops.name);
    // spawn takes an explicit rotation, so the template's own is read and passed on; otherwise the
    // soldier would lose it.
    const crown::Quat own =
        troop.deployableTroops.asset ? crown::templateRotation(*troop.deployableTroops.asset) : crown::Quat::identity();
    if (Entity* soldier = w.spawn(troop.deployableTroops, hit.point, own))
        if (Entity* parent = characterParent.get()) soldier->setParent(parent, true);
    if (!newUnitEffect.empty()) w.spawn(newUnitEffect, hit.point, turnTowards(hit.normal));
    gold -= troop.troopCosts;
    // A new soldier may be a nearer target than the one an opponent has, so all are asked to
    // search again.
    Character::findTargetsOfEverySoldier(w);
}

// The turn that takes the forward axis (+z) onto `normal`.
crown::Quat CharacterManager::turnTowards(Vec3 normal) {
    const float length = normal.length();
    // A zero normal has no direction and could not be brought to length 1 below.
    if (length <= 0) return crown::Quat::identity();
    const Vec3 n = normal * (1 / length);
    const Vec3 f = Vec3::forward();
    // Rounding can push the product of two unit vectors just past 1 or -1.
    const float d = std::clamp(crown::dot(f, n), -1.0f, 1.0f);
    // For opposite directions the cross product and 1 + d both shrink to 0, leaving nothing to
    // normalise; any half turn about an upright axis does the job.
    if (d < -0.9999f) return crown::Quat::axisAngle(Vec3::up(), 180);
    const Vec3 axis = crown::cross(f, n);
    // The cross product with 1 + d, normalised, is the shortest turn between two unit vectors. For
    // level ground the normal is (0, 1, 0): d is 0, the axis (-1, 0, 0), and the result about
    // (-0.71, 0, 0, 0.71), a quarter turn about x.
    return crown::Quat(axis.x, axis.y, axis.z, 1 + d).normalized();
}

// ---- Selection --------------------------------------------------------------------------------------------

void CharacterManager::selectCharacters() {
    selectionMode = !selectionMode;
    crown::World& w = world();
    Entity* phonePanel = w.find("Mobile");
    const bool phone = phonePanel != nullptr;
    Mobile* mobile = phone ? phonePanel->get<Mobile>() : nullptr;
    auto* buttonImage = selectButton ? selectButton->get<crown::UiImage>() : nullptr;
    if (selectionMode) {
        if (buttonImage) buttonImage->color = selectionOnColor;
        w.setCursor(cursorTexture1, {0, 0});
        if (phone) {
            // Deploying and selecting both use the same tap, so deploy mode gives way. The panel's
            // own toggle is used when there is one; otherwise the flag alone is cleared.
            if (Mobile::deployMode) {
                if (mobile)
                    mobile->toggleDeployMode();
                else
                    Mobile::deployMode = false;
            }
            // The camera flag stays off as long as selection lasts and is set again on the way
            // out.
            Mobile::camEnabled = false;
        }
    } else {
        if (buttonImage) buttonImage->color = crown::Color::white();
        w.setCursor(cursorTexture, {0, 0});
        // A click runs before this frame's tick: the list is taken again, as soldiers of the last one may be gone.
        w.findAllWithTag(knightTag, knights);
        deselect(knights);
        // The order marker goes with the selection, as nobody is left to receive orders.
        show(target.get(), false);
        if (phone) Mobile::camEnabled = true;
    }
}

// Turns two corners in any order into a rectangle with sizes of 0 or more. The mouse counts y from
// the bottom, the rectangle from the top: on a screen 1000 high, a drag from (300, 700) to (100,
// 400) gives x 100, y 300, width 200 and height 300.
crown::ScreenRect CharacterManager::selectionRect() const {
    const float screenHeight = static_cast<float>(world().screen.height);
    return {std::min(mouseDownPos.x, mouseLastPos.x), screenHeight - std::max(mouseDownPos.y, mouseLastPos.y),
            std::fabs(mouseDownPos.x - mouseLastPos.x), std::fabs(mouseDownPos.y - mouseLastPos.y)};
}

// Draws the rectangle and selects as it goes. Soldiers are only ever added here: one that the
// rectangle covered and then left stays selected until deselect runs.
void CharacterManager::onGUI() {
    if (!visible) return;
    const crown::ScreenRect rect = selectionRect();
    crown::gui::box(*this, rect, rectangleStyle);
    crown::Camera* camera = world().mainCamera();
    if (!camera) return;
    const float screenHeight = static_cast<float>(world().screen.height);
    for (Entity* e : knights) {
        if (e->isDestroyed()) continue;
        const Vec3 onScreen = camera->worldToScreenPoint(e->position());
        // Behind the camera a point projects mirrored onto the screen; such a soldier is not in view.
        if (onScreen.z <= 0) continue;
        // The projected point is flipped in y to match selectionRect. It is the soldier's position
        // that counts, not its outline on the screen.
        if (!rect.contains({onScreen.x, screenHeight - onScreen.y})) continue;
        if (Character* c = e->get<Character>()) {
            c->selected = true;
            show(c->selectedObject.get(), true);
        }
    }
}

// ---- Income and notices -------------------------------------------------------------------------------------

void CharacterManager::AddGold() {
    // Called by name through the repeat set up in start.
    gold += income;
    startRoutine(AddedGoldText());
}

crown::Routine CharacterManager::AddedGoldText() {
    show(addedGoldText.get(), true);
    co_await crown::waitSeconds(addedGoldSeconds);
    show(addedGoldText.get(), false);
}

crown::Routine CharacterManager::GoldWarning() {
    Entity* notice = goldWarning.get();
    // The visible notice is its own lock: further presses while it shows end here, so they neither
    // stack nor prolong it.
    if (!notice || notice->activeSelf()) co_return;
    show(notice, true);
    co_await crown::waitSeconds(goldWarningSeconds);
    // Fetched again rather than using the earlier pointer, as the entity may have gone during the
    // wait.
    show(goldWarning.get(), false);
}
