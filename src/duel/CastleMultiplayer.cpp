/*
 * Runs one side's castle in a two-player duel: gold, deploying, move orders, the bomb, damage and
 * the end. A device holds both castles, and `master` together with `isOwn` tells which role an
 * instance plays. The client's orders go by remote call to its castle on the master, which checks
 * them against its own count before acting. The master adds up the strengths, decides the end and
 * streams the values to the client, which extrapolates between packets. `awake` registers the
 * castle, `start` settles its role, and `update` does nothing until `Initialize` has found the
 * `GameUI`.
 */
#include "duel/CastleMultiplayer.h"

#include <algorithm>
#include <cmath>

#include "battleground/CamController.h"
#include "duel/BoxSelectUnits.h"
#include "duel/GameUI.h"
#include "duel/MobileMultiplayer.h"
#include "duel/Unit.h"
#include "duel/duelReport.h"
#include "platform/core/stateStream.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/room/networkView.h"
#include "platform/room/roomService.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

using crown::Entity;
using crown::Vec3;

// This device's own castle, set in `start`. It is static and so outlives a world, which is why
// `resetShared` clears it.
crown::Ref<crown::Entity> CastleMultiplayer::LocalCastle;

namespace {

constexpr std::string_view groundTag = "Battle ground";
constexpr std::string_view flagTag = "Flag";
constexpr std::string_view mobileControlsName = "Mobile multiplayer";
constexpr float rayLength = 100000;
constexpr float firstGoldDelay = 1;
constexpr float goldWarningSeconds = 2;
constexpr float wrongSideSeconds = 1;
constexpr float reminderSeconds = 1;
// A press released sooner than this in selection mode is a tap, which deploys nothing there.
constexpr float tapSeconds = 0.3f;
// Neither side may deploy in the strip this wide either side of the middle.
constexpr float middleStrip = 2;
// Soldiers stand on the ground, not in it.
constexpr float deployLift = 0.25f;
constexpr float deathEffectLift = 2;
constexpr float bombMarkerHeight = 75;
constexpr crown::Color poorTint{0.7f, 0.7f, 0.7f, 1};
constexpr crown::Color masterFlag{1, 0, 0, 1};
constexpr crown::Color clientFlag{0, 0, 1, 1};
constexpr crown::Color selectionOnColor{1, 0, 0, 1};
constexpr crown::Color chargingColor{1, 0, 0, 1};
constexpr crown::Color chargedColor{0, 1, 1, 1};
// Canvas units between two troop buttons and between two kill notices.
constexpr float buttonGap = 10;
constexpr float killLabelGap = 4;

// The castle controllers of one world, in the order they were created: the order they are enumerated in.
struct CastleList : crown::World::SystemState {
    // Plain pointers: a castle adds itself in `awake` and must take itself out in `onDestroy`, or
    // `CollectCastleStrengths` and `EndBattleLocally` would walk into a dead one.
    std::vector<CastleMultiplayer*> castles;
};

std::vector<CastleMultiplayer*>& castlesOf(crown::World& w) {
    return w.systemState<CastleList>().castles;
}

// Takes null and leaves an entity alone that is already in the wanted state, so callers can use it
// on each tick and with references that may be unset.
void show(Entity* e, bool shown) {
    if (e && e->activeSelf() != shown) e->setActive(shown);
}

bool shown(const crown::Ref<Entity>& e) {
    return e && e->activeSelf();
}

crown::UiText* textOf(Entity* e) {
    return e ? e->getInChildren<crown::UiText>(true) : nullptr;
}

crown::UiImage* imageOf(Entity* e) {
    return e ? e->get<crown::UiImage>() : nullptr;
}

void setText(const crown::Ref<Entity>& e, const std::string& text) {
    if (crown::UiText* t = textOf(e.get())) t->text = text;
}

// Takes a ratio outside the range as well: 1.2 fills the bar and -0.1 empties it.
void setFill(const crown::Ref<Entity>& e, float fill) {
    if (crown::UiImage* image = imageOf(e.get())) image->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void setColor(const crown::Ref<Entity>& e, crown::Color color) {
    if (crown::UiImage* image = imageOf(e.get())) image->color = color;
}

// Turns -7.5 into -1 and 7.5 into 1, so that two positions lie on the same side when the results
// are equal.
float sideOf(float x) {
    return x / std::fabs(x);
}

// A NaN compares false with any number, so it would slip through the half test in
// `acceptClientSpawn`. Positions sent by the client are therefore tested here first.
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Changes the plain letters a to z and leaves all other bytes alone, so multi-byte characters come
// through whole.
std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The method travels as text, so the names passed here have to match those registered in
// `declare`; a rename must change both.
crown::MethodBinding bindingTo(Entity& target, std::string_view method, std::string argument = {}) {
    crown::MethodBinding binding;
    binding.target = &target;
    binding.component = std::string(CastleMultiplayer::className);
    binding.method = std::string(method);
    binding.argument = std::move(argument);
    return binding;
}

void colorRenderer(Entity& e, crown::Color color) {
    if (auto* mesh = e.getInChildren<crown::MeshRenderer>(true)) mesh->material.color = color;
    if (auto* skinned = e.getInChildren<crown::SkinnedMeshRenderer>(true)) skinned->material.color = color;
}

}  // namespace

void CastleMultiplayer::resetShared() {
    LocalCastle = nullptr;
}

void CastlePart::declare(crown::RecordBuilder<CastlePart>& b) {
    b.field("castlePart", &CastlePart::castlePart)
        .field("fractured", &CastlePart::fractured)
        .field("strength", &CastlePart::strength)
        .field("destroyed", &CastlePart::destroyed);
}

void CastleMultiplayer::declare(crown::ClassBuilder<CastleMultiplayer>& b) {
    b.field("troops", &CastleMultiplayer::troops)
        .field("castleParts", &CastleMultiplayer::castleParts)
        .field("skeleton", &CastleMultiplayer::skeleton)
        .field("maxGold", &CastleMultiplayer::maxGold)
        .field("goldDelay", &CastleMultiplayer::goldDelay)
        .field("goldAmount", &CastleMultiplayer::goldAmount)
        .field("spawnEffect", &CastleMultiplayer::spawnEffect)
        .field("ownHalfOnly", &CastleMultiplayer::ownHalfOnly)
        .field("highlightSelectedButton", &CastleMultiplayer::highlightSelectedButton)
        .field("buttonHighlight", &CastleMultiplayer::buttonHighlight)
        .field("bombLoadingSpeed", &CastleMultiplayer::bombLoadingSpeed)
        .field("bombRange", &CastleMultiplayer::bombRange)
        .field("bombExplosion", &CastleMultiplayer::bombExplosion)
        .field("clientCastle", &CastleMultiplayer::clientCastle)
        .field("masterClientCastle", &CastleMultiplayer::masterClientCastle)
        .field("clientUnit", &CastleMultiplayer::clientUnit)
        .field("masterClientUnit", &CastleMultiplayer::masterClientUnit)
        .field("clientColor", &CastleMultiplayer::clientColor)
        .field("masterClientColor", &CastleMultiplayer::masterClientColor)
        .field("loseColor", &CastleMultiplayer::loseColor)
        .field("victoryColor", &CastleMultiplayer::victoryColor)
        .field("toggleSelectionMode", &CastleMultiplayer::toggleSelectionMode)
        .field("clearSelection", &CastleMultiplayer::clearSelection)
        .field("spawnCircle", &CastleMultiplayer::spawnCircle)
        .method("Initialize", &CastleMultiplayer::Initialize)
        .method("AddGold", &CastleMultiplayer::AddGold)
        .method("SelectUnit", &CastleMultiplayer::SelectUnit)
        .method("ClientSpawn", &CastleMultiplayer::ClientSpawn)
        .method("DestroyCastlePart", &CastleMultiplayer::DestroyCastlePart)
        .method("ClientKillNotification", &CastleMultiplayer::ClientKillNotification)
        .method("EndBattleClient", &CastleMultiplayer::EndBattleClient)
        .method("Disconnect", &CastleMultiplayer::Disconnect)
        .method("MoveSelectedRPC", &CastleMultiplayer::MoveSelectedRPC)
        .method("BombRPC", &CastleMultiplayer::BombRPC)
        .method("ChangeSelectionMode", &CastleMultiplayer::ChangeSelectionMode)
        .method("ClearSelection", &CastleMultiplayer::ClearSelection)
        .method("PlaceBomb", &CastleMultiplayer::PlaceBomb)
        .stream(&CastleMultiplayer::serializeStrengths)
        .check([](CastleMultiplayer& c, crown::CheckContext& ctx) {
            for (const char* key : {"toggleSelectionMode", "clearSelection"}) {
                // The first letter tells the two keys apart: `t` picks the toggle, the other name
                // the clear key.
                const std::string& name = key[0] == 't' ? c.toggleSelectionMode : c.clearSelection;
                if (crown::keyFromName(name) == crown::Key::None) ctx.fail(key, "\"" + name + "\" is not a key name");
            }
            for (size_t i = 0; i < c.troops.size(); ++i)
                if (c.troops[i].deployableTroops.empty())
                    ctx.fail("troops[" + std::to_string(i) + "].deployableTroops", "a troop needs a soldier template");
            for (size_t i = 0; i < c.castleParts.size(); ++i) {
                const CastlePart& part = c.castleParts[i];
                const std::string where = "castleParts[" + std::to_string(i) + "]";
                if (!part.castlePart) ctx.fail(where + ".castlePart", "a part needs its entity");
                // The strengths are also added up to find a fallen castle, so one whose parts all
                // began at 0 would lose at the first count.
                if (part.strength <= 0) ctx.fail(where + ".strength", "a part needs a strength above 0");
            }
            // One message covers all three values and is filed under `maxGold`, whichever of them
            // is wrong.
            if (c.maxGold <= 0 || c.goldDelay <= 0 || c.goldAmount <= 0)
                ctx.fail("maxGold", "gold needs a cap, a delay and an amount above 0");
        });
}

// ---- Creation ---------------------------------------------------------------------------------------------

// Ownership is known only once the networked spawn has given the view its id, after the components were
// created: what depends on it happens on the first tick.
void CastleMultiplayer::awake() {
    boxSelection = entity().get<BoxSelectUnits>();
    // Selection mode begins switched off. `ChangeSelectionMode` reads the mode from this enabled
    // state, so the two have to start out alike.
    if (BoxSelectUnits* box = boxSelection.get()) box->setEnabled(false);
    castlesOf(world()).push_back(this);
    entity().dontDestroyOnLoad();
}

void CastleMultiplayer::start() {
    const bool own = isOwn();
    if (own) {
        LocalCastle = &entity();
    } else if (auto* rig = entity().getInChildren<CamController>(true)) {
        // The opponent's castle carries a camera rig too; it is switched off so that this device
        // looks through its own.
        show(&rig->entity(), false);
    }
    master = world().room().isMasterClient();
    // Names the side, not the device. On the master its own castle gives true == true and the
    // other true == false; on the client its own gives false == true and the other false == false.
    // Both devices thus put the same tag on the same castle.
    const std::string& partTag = master == own ? masterClientCastle : clientCastle;
    for (Entity* child : entity().children())
        if (!child->getInChildren<crown::Camera>(true)) child->setTag(partTag);
}

void CastleMultiplayer::onDestroy() {
    auto& list = castlesOf(world());
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// A castle without a network view counts as the opponent's, so it takes no input.
bool CastleMultiplayer::isOwn() const {
    const crown::NetworkView* v = view();
    return v && world().room().isMine(*v);
}

// Uses the `master` stored by `start`, so the answer means nothing before that has run.
bool CastleMultiplayer::isMasterCastle() const {
    return master == isOwn();
}

crown::NetworkView* CastleMultiplayer::view() const {
    return entity().get<crown::NetworkView>();
}

bool CastleMultiplayer::mobileControlsPresent() const {
    return world().find(mobileControlsName) != nullptr;
}

bool CastleMultiplayer::pointerOverInterface() const {
    return world().ui().hitTest(world().input.mousePosition) != nullptr;
}

// ---- Start of play ----------------------------------------------------------------------------------------

void CastleMultiplayer::Initialize() {
    // Kept for all later work: while this reference is empty, `update` returns at once.
    gameUI = world().findComponent<GameUI>();
    GameUI* ui = gameUI.get();
    if (!ui) {
        crown::Log::write("CastleMultiplayer: the scene has no GameUI, the castle stays idle");
        return;
    }
    // The left bar is this device's player and the right one the opponent, so the colours swap
    // between the two devices.
    setColor(ui->leftCastleStrengthBar, master ? masterClientColor : clientColor);
    setColor(ui->rightCastleStrengthBar, master ? clientColor : masterClientColor);
    // Takes the full strengths that the bars are later divided by. Both castles have to be
    // registered by now, since one that is not gets no start value.
    if (master && isOwn()) CollectCastleStrengths(true);
    colorFlags();
    // What follows serves the device's own player. On the master, the client's castle needs just
    // the running count of the client's gold.
    if (!isOwn()) {
        if (master) startRoutine(WatchClient());
        return;
    }
    // `WatchClient` uses the same first delay and period. Changing one without the other would let
    // the two counts drift apart and get honest orders refused.
    invokeRepeating("AddGold", firstGoldDelay, goldDelay);
    buildTroopButtons();
    if (BoxSelectUnits* box = boxSelection.get()) box->Initialize(ui, this);
    // Each run adds one more binding to the button, so `Initialize` has to run once per castle:
    // with two bindings a click would switch selection mode on and off again.
    if (Entity* selection = ui->selectionButton.get())
        if (auto* click = selection->get<crown::UiButton>())
            click->onClick.push_back(bindingTo(entity(), "ChangeSelectionMode"));
    if (Entity* bomb = ui->bombButton.get())
        if (auto* click = bomb->get<crown::UiButton>()) click->onClick.push_back(bindingTo(entity(), "PlaceBomb"));
    if (Entity* marker = ui->bombRange.get())
        if (auto* light = marker->getInChildren<crown::SpotLight>(true)) light->spotAngle = bombRange;
    show(ui->boxSelectTarget.get(), false);
}

void CastleMultiplayer::colorFlags() {
    const float x = entity().position().x;
    const crown::Color color = isMasterCastle() ? masterFlag : clientFlag;
    // Each castle colours the flags on its own side of x = 0, so the two castles together cover
    // both halves.
    for (Entity* flag : world().findAllWithTag(flagTag)) {
        const float fx = flag->position().x;
        // A castle or flag at exactly x = 0 has no side (0 / 0 is never equal).
        if (sideOf(x) == sideOf(fx)) colorRenderer(*flag, color);
    }
}

void CastleMultiplayer::buildTroopButtons() {
    GameUI* ui = gameUI.get();
    // The soldiers' templates are made in a world of their own to read their damage and health: the duel must
    // not see them.
    crown::World scratch(world().assets());
    for (size_t i = 0; i < troops.size(); ++i) {
        Troop& troop = troops[i];
        Entity* b = world().spawn(ui->button, {}, crown::Quat::identity());
        if (!b) continue;
        if (Entity* list = ui->characterList.get()) b->setParent(list, false);
        // Moves button i along by i steps: with a width of 100, button 2 shifts by 2 * (100 + 10)
        // = 220 from the template's place.
        if (auto* rect = b->get<crown::UiRect>())
            rect->anchoredPosition.x += static_cast<float>(i) * (rect->sizeDelta.x + buttonGap);
        if (auto* outline = b->get<crown::UiOutline>()) {
            outline->effectColor = buttonHighlight;
            outline->setEnabled(i == 0 && highlightSelectedButton);
        }
        if (auto* image = b->get<crown::UiImage>(); image && !troop.buttonImage.empty())
            image->sprite = troop.buttonImage;
        // The name is the troop's index as text, and the click hands it to `SelectUnit`. It must
        // therefore be the place in `troops`, not a running count of the buttons made.
        b->setName(std::to_string(i));
        if (auto* click = b->get<crown::UiButton>())
            click->onClick.push_back(bindingTo(entity(), "SelectUnit", b->name()));
        // Both stay 0 when the template cannot be spawned or holds no `Unit`; the button then
        // still shows its price.
        float damage = 0, health = 0;
        if (Entity* soldier = scratch.spawn(troop.deployableTroops, {}, crown::Quat::identity()))
            if (const Unit* unit = soldier->getInChildren<Unit>(true)) damage = unit->damage, health = unit->health;
        if (crown::UiText* text = textOf(b))
            text->text = "Price: " + std::to_string(troop.troopCosts) + "\n Damage: " + crown::floatText(damage) +
                         "\n Health: " + crown::floatText(health);
        troop.button = b;
    }
    // Sets the first tint, which would otherwise wait for the first payment.
    UpdateUnitButtons();
}

void CastleMultiplayer::SelectUnit(int unit) {
    // An index outside the list leaves the present choice and its highlight as they are.
    if (unit < 0 || static_cast<size_t>(unit) >= troops.size()) return;
    if (highlightSelectedButton) {
        // All outlines go off before the chosen one goes on, so the old choice need not be known.
        for (Troop& t : troops)
            if (Entity* b = t.button.get())
                if (auto* outline = b->get<crown::UiOutline>()) outline->setEnabled(false);
        if (Entity* b = troops[static_cast<size_t>(unit)].button.get())
            if (auto* outline = b->get<crown::UiOutline>()) outline->setEnabled(true);
    }
    selectedUnit = unit;
}

// ---- Gold ---------------------------------------------------------------------------------------------------

void CastleMultiplayer::AddGold() {
    // The last payment is cut to fit the cap: with a cap of 100, 95 gold and payments of 10, only
    // 5 are added.
    if (gold < maxGold) gold += std::min(goldAmount, maxGold - gold);
    UpdateUnitButtons();
}

// Has to follow each change of `gold`. Its test matches the one in `TrySpawn`: gold equal to the
// price is enough, so a bright button is one that can be paid for.
void CastleMultiplayer::UpdateUnitButtons() {
    for (Troop& t : troops)
        if (auto* image = imageOf(t.button.get()))
            image->color = gold >= static_cast<float>(t.troopCosts) ? crown::Color::white() : poorTint;
}

// ---- Each tick ----------------------------------------------------------------------------------------------

void CastleMultiplayer::update() {
    if (!gameUI || battleEnded) return;
    // Adds up frame times from `Initialize` on, so the result shows the length of the battle
    // rather than the age of the castle.
    battleDuration += world().time.deltaTime;
    // The master's own reckoning of the client's bomb, read by `BombRPC`. At a speed of 0.05 a
    // charge takes 20 seconds, and the cap of 1 means that waiting longer saves up no second bomb.
    if (master && !isOwn())
        clientBombCharge = std::min(1.0f, clientBombCharge + world().time.deltaTime * bombLoadingSpeed);
    // Input goes to the device's own castle and the bars to the master's castle, on either device.
    // Each job thus runs in one of the two instances, and the client runs both jobs in different
    // ones.
    if (isOwn()) runLocalInput();
    if (isMasterCastle()) runStrengthDisplay();
}

void CastleMultiplayer::runLocalInput() {
    const crown::InputState& input = world().input;
    GameUI* ui = gameUI.get();
    const bool leftDown = input.getMouseButtonDown(crown::mouseLeft);
    // With the phone controls in move mode a left press counts as an order to move. Otherwise it
    // goes to `TrySpawn`, where `CanSpawn` turns it away in selection mode, and the right button
    // gives the orders.
    if (leftDown && !(mobileControlsPresent() && MobileMultiplayer::selectionModeMove))
        TrySpawn();
    else if ((input.getMouseButtonDown(crown::mouseRight) || leftDown) && selectionMode)
        giveMoveOrder();
    CheckSelectionModeLabel();
    // `PlaceBomb` brings the marker out at a full charge, so nothing is lost by not charging while
    // it is aimed.
    if (shown(ui->bombRange))
        UpdateBombRange();
    else
        chargeBomb();
    setFill(ui->goldBar, maxGold > 0 ? gold / maxGold : 0);
    setText(ui->goldText, crown::floatText(gold));
    // When both keys go down in one tick the toggle wins; if it switches the mode off, it clears
    // the selection itself.
    if (input.getKeyDown(crown::keyFromName(toggleSelectionMode)))
        ChangeSelectionMode();
    else if (input.getKeyDown(crown::keyFromName(clearSelection)))
        ClearSelection();
}

void CastleMultiplayer::runStrengthDisplay() {
    GameUI* ui = gameUI.get();
    if (master) {
        CollectCastleStrengths(false);
        // The count above can end the battle from inside. The bars then stay as they last were.
        if (battleEnded || !gameUI) return;
    } else {
        const float dt = world().time.deltaTime;
        // Runs the strengths on between packets at the speeds last measured: a loss of 50 per
        // second over a 0.02 second tick takes off 1.
        masterCastleStrength -= dt * strengthbarSpeedMaster;
        clientCastleStrength -= dt * strengthbarSpeedClient;
    }
    const float own = master ? masterCastleStrength : clientCastleStrength;
    const float other = master ? clientCastleStrength : masterCastleStrength;
    const float ownStart = master ? masterCastleStrengthStart : clientCastleStrengthStart;
    const float otherStart = master ? clientCastleStrengthStart : masterCastleStrengthStart;
    // The client's extrapolation may run a little past the end; nothing shows below empty.
    setText(ui->leftCastleStrengthText, std::to_string(static_cast<int>(std::max(own, 0.0f))));
    setText(ui->rightCastleStrengthText, std::to_string(static_cast<int>(std::max(other, 0.0f))));
    // A start of 0 means that no strength has been measured yet, as on the client before its first
    // packet. The bar is then empty instead of dividing by zero.
    setFill(ui->leftCastleStrengthBar, ownStart > 0 ? own / ownStart : 0);
    setFill(ui->rightCastleStrengthBar, otherStart > 0 ? other / otherStart : 0);
}

// ---- Deploying ----------------------------------------------------------------------------------------------

void CastleMultiplayer::TrySpawn() {
    crown::World& w = world();
    crown::RaycastHit hit;
    // Handed on to `dropBomb`, which may read `hit` only when this is true.
    bool hitSomething = false;
    if (crown::Camera* camera = w.mainCamera())
        hitSomething = w.raycast(camera->screenPointToRay(w.input.mousePosition), rayLength, hit) && hit.entity;
    // `CanSpawn` comes last because it starts a warning on the wrong side, which a press on
    // something other than ground must not do.
    if (hitSomething && hit.entity->compareTag(groundTag) && CanSpawn(hit.point.x)) {
        if (selectedUnit < 0 || static_cast<size_t>(selectedUnit) >= troops.size()) return;
        const Troop& troop = troops[static_cast<size_t>(selectedUnit)];
        if (gold < static_cast<float>(troop.troopCosts)) {
            startRoutine(GoldWarning());
            return;
        }
        if (!spawnCircle.empty()) w.spawn(spawnCircle, hit.point, crown::Quat::identity());
        const Vec3 deployPoint = hit.point + Vec3{0, deployLift, 0};
        // The master creates the soldiers of both sides. The client sends the point and index to
        // its castle's copy there, in the order `ClientSpawn` takes them.
        if (master) {
            SpawnUnit(deployPoint, true, selectedUnit);
        } else if (crown::NetworkView* v = view()) {
            const std::vector<crown::CallValue> args{deployPoint, selectedUnit};
            w.room().rpc(*v, "ClientSpawn", crown::RpcTarget::MasterClient, args);
        }
        // Paid as soon as the order is given, on either device. The master takes the same cost
        // from its count when it accepts the client's order.
        gold -= static_cast<float>(troop.troopCosts);
        UpdateUnitButtons();
    } else if (gameUI && shown(gameUI->bombRange)) {
        // A press on the ground also ends up here while the marker is out, because `CanSpawn` then
        // says no. That is how a bomb can land on open ground.
        dropBomb(hit, hitSomething);
    }
}

bool CastleMultiplayer::CanSpawn(float xPos) {
    GameUI* ui = gameUI.get();
    // These refusals are silent, since the press was meant for something else: a selection, the
    // bomb, a button or the phone's camera.
    if (selectionMode || (ui && shown(ui->bombRange)) || pointerOverInterface() ||
        (mobileControlsPresent() && !MobileMultiplayer::deployMode))
        return false;
    if (!ownHalfOnly) return true;
    const float x = entity().position().x;
    // With the castle at -20, a press at -3 is allowed, while -1 and 5 are refused and show
    // warning 1. At +20 the signs turn round and warning 0 shows.
    if ((x < 0 && xPos > -middleStrip) || (x > 0 && xPos < middleStrip)) {
        startRoutine(WrongSideWarning(x < 0 ? 1 : 0));
        return false;
    }
    return true;
}

void CastleMultiplayer::SpawnUnit(Vec3 position, bool masterClient, int32_t selected) {
    // The index -1 means the skeleton. Any other index outside the list, or an empty template,
    // spawns nothing.
    const crown::TemplateRef* chosen = nullptr;
    if (selected == -1)
        chosen = &skeleton;
    else if (selected >= 0 && static_cast<size_t>(selected) < troops.size())
        chosen = &troops[static_cast<size_t>(selected)].deployableTroops;
    if (!chosen || chosen->empty()) return;
    crown::RoomService& room = world().room();
    // The quarter turn is taken from the castle's own rotation, so it suits both sides without a
    // case for each.
    const crown::Quat rotation = entity().rotation() * crown::Quat::euler(0, -90, 0);
    Entity* soldier = room.instantiate(chosen->name, position, rotation);
    if (!spawnEffect.empty()) room.instantiate(spawnEffect.name, position, crown::Quat::identity());
    // As the master creates the soldiers of both sides, this mark is what tells them apart later:
    // `MoveSelectedRPC` lets the client move the unmarked ones.
    if (soldier && masterClient)
        if (Unit* unit = soldier->getInChildren<Unit>(true)) unit->local = true;
}

void CastleMultiplayer::ClientSpawn(Vec3 position, int32_t selected) {
    if (!acceptClientSpawn(position, selected)) return;
    SpawnUnit(position, false, selected);
}

crown::Routine CastleMultiplayer::GoldWarning() {
    GameUI* ui = gameUI.get();
    Entity* warning = ui ? ui->goldWarning.get() : nullptr;
    // A warning already showing is left to the routine that raised it, so quick presses neither
    // pile up nor prolong it.
    if (!warning || warning->activeSelf()) co_return;
    show(warning, true);
    co_await crown::waitSeconds(goldWarningSeconds);
    // Looked up afresh, as the interface may have gone during the wait.
    if (GameUI* still = gameUI.get()) show(still->goldWarning.get(), false);
}

crown::Routine CastleMultiplayer::WrongSideWarning(int side) {
    GameUI* ui = gameUI.get();
    if (!ui || side < 0 || static_cast<size_t>(side) >= ui->wrongSideWarnings.size()) co_return;
    // Kept as a reference rather than a pointer, since the warning can be destroyed before the
    // wait is over.
    crown::Ref<Entity> warning = ui->wrongSideWarnings[static_cast<size_t>(side)];
    show(warning.get(), true);
    co_await crown::waitSeconds(wrongSideSeconds);
    show(warning.get(), false);
}

// ---- The master's watch over the client's commands ----------------------------------------------------------
// The client's castle on the master keeps its own count of the client's gold and bomb charge, paid and charged
// on the same schedule the client's device keeps, so that a command no honest client could send is refused.

crown::Routine CastleMultiplayer::WatchClient() {
    co_await crown::waitSeconds(firstGoldDelay);
    for (;;) {
        // Tested on each round, so the counting stops by itself at the first payment due after the
        // end.
        if (battleEnded) co_return;
        if (clientGold < maxGold) clientGold += std::min(goldAmount, maxGold - clientGold);
        co_await crown::waitSeconds(goldDelay);
    }
}

void CastleMultiplayer::refuse(Refusal kind, const std::string& why) {
    // Each kind of refusal has a bit of its own: a kind with the value 3 gets 1 << 3 = 8. Once
    // that bit is set the kind is not logged again, so a client repeating an order cannot fill the
    // log.
    const auto bit = 1u << static_cast<unsigned>(kind);
    if (refusalsLogged & bit) return;
    refusalsLogged |= bit;
    crown::Log::write("Duel: refused the client's " + why);
}

bool CastleMultiplayer::acceptClientSpawn(Vec3 position, int32_t selected) {
    // The count of the client's gold is kept in the master's copy of the client's castle; any
    // other instance has nothing to check against.
    if (!master || isOwn()) return true;
    // Comes before the price lookup below, which uses the index. It also turns down -1, which
    // `SpawnUnit` would take as the skeleton.
    if (selected < 0 || static_cast<size_t>(selected) >= troops.size()) {
        refuse(Refusal::troopIndex, "ClientSpawn of troop " + std::to_string(selected) + ": the troop list has " +
                                        std::to_string(troops.size()));
        return false;
    }
    if (!finite(position)) {
        refuse(Refusal::position, "ClientSpawn at " + crown::describeValue(position) + ": not a finite position");
        return false;
    }
    const float x = entity().position().x;
    // The same strip as in `CanSpawn`, so the two must change together. A castle at exactly x = 0
    // has no half, and here that refuses the order.
    if (ownHalfOnly && ((x < 0 && position.x > -middleStrip) || (x > 0 && position.x < middleStrip) || x == 0)) {
        refuse(Refusal::side, "ClientSpawn at " + crown::describeValue(position) + ": not on the client's half");
        return false;
    }
    // With 20 gold counted and payments of 10, a troop for 30 is accepted and one for 31 is
    // refused.
    const float cost = static_cast<float>(troops[static_cast<size_t>(selected)].troopCosts);
    // One payment of slack: the client's payments may run a little ahead of the ones counted here.
    if (cost > clientGold + goldAmount) {
        refuse(Refusal::gold, "ClientSpawn of troop " + std::to_string(selected) + ": it costs " +
                                  crown::floatText(cost) + " and the client can have " + crown::floatText(clientGold) +
                                  " gold");
        return false;
    }
    // The slack can take this below zero: 20 - 30 leaves -10, and the next payment of 10 brings it
    // back to 0. Gold spent early is thus still paid for.
    clientGold -= cost;
    return true;
}

// ---- Castle parts and strength (master) ---------------------------------------------------------------------

void CastleMultiplayer::AttackCastle(Entity* castlePart, float damage) {
    if (!castlePart) return;
    const float dt = world().time.deltaTime;
    for (size_t i = 0; i < castleParts.size(); ++i) {
        CastlePart& part = castleParts[i];
        if (part.castlePart.get() != castlePart) continue;
        // Damage is per second: 20 over a 0.05 second tick takes off 1. The floor at 0 keeps an
        // overkilled part from lowering the total of the others.
        part.strength = std::max(0.0f, part.strength - dt * damage);
        CheckCastle(static_cast<int32_t>(i));
    }
}

void CastleMultiplayer::CheckCastle(int32_t castlePartIndex) {
    if (castlePartIndex < 0 || static_cast<size_t>(castlePartIndex) >= castleParts.size()) return;
    if (castleParts[static_cast<size_t>(castlePartIndex)].strength > 0) return;
    // Goes to both devices, as each breaks its own copy of the part. A further hit at 0 sends it
    // again, and the repeats are dropped by the `destroyed` flag.
    if (crown::NetworkView* v = view()) {
        const std::vector<crown::CallValue> args{castlePartIndex};
        world().room().rpc(*v, "DestroyCastlePart", crown::RpcTarget::All, args);
    }
}

void CastleMultiplayer::DestroyCastlePart(int32_t castlePartIndex) {
    if (castlePartIndex < 0 || static_cast<size_t>(castlePartIndex) >= castleParts.size()) return;
    CastlePart& part = castleParts[static_cast<size_t>(castlePartIndex)];
    if (part.destroyed) return;
    part.destroyed = true;
    Entity* intact = part.castlePart.get();
    if (!intact) return;
    // Comes before the removal, because the broken pieces take their place and rotation from the
    // intact part.
    if (!part.fractured.empty()) world().spawn(part.fractured, intact->position(), intact->rotation());
    world().destroy(intact);
}

float CastleMultiplayer::TotalStrength() const {
    float total = 0;
    // Destroyed parts stay in the list at 0. Removing them would shift the indices that the
    // devices send each other.
    for (const CastlePart& part : castleParts) total += part.strength;
    return total;
}

// Called on the master's own castle, so `this` is the master's side and the other castle in the
// list the client's.
void CastleMultiplayer::CollectCastleStrengths(bool initialization) {
    const std::vector<CastleMultiplayer*>& castles = castlesOf(world());
    fallen.clear();
    for (CastleMultiplayer* castle : castles) {
        const float s = castle->TotalStrength();
        if (castle == this) {
            masterCastleStrength = s;
            if (initialization) masterCastleStrengthStart = s;
        } else {
            clientCastleStrength = s;
            if (initialization) clientCastleStrengthStart = s;
        }
        // Noted here and dealt with after the loop, when both strengths are known; ending at once
        // could report a stale value for the other castle.
        if (s <= 0) fallen.push_back(castle);
    }
    // Noted before the end, which keeps the report's values from then on.
    duelReport::noteStrengths(masterCastleStrengthStart, masterCastleStrength, clientCastleStrengthStart,
                              clientCastleStrength);
    // The argument says whether the master won: it did when the fallen castle is not its own.
    for (CastleMultiplayer* castle : fallen) EndBattle(castle != this);
}

// ---- Kills --------------------------------------------------------------------------------------------------

void CastleMultiplayer::DestroyUnit(Entity* unit, const std::string& type, const crown::TemplateRef& dieEffect) {
    if (!unit) return;
    const crown::NetworkView* v = unit->get<crown::NetworkView>();
    crown::RoomService& room = world().room();
    // Only the owner of the soldier's view goes on, so a death seen on both devices is counted and
    // shown once.
    if (!v || !room.isMine(*v)) return;
    if (!dieEffect.empty())
        room.instantiate(dieEffect.name, unit->position() + Vec3{0, deathEffectLift, 0}, unit->rotation());
    // The tag decides who gets the kill, so it is read before the soldier is destroyed.
    UnitKilled(unit->tag(), type);
    room.destroy(unit);
}

void CastleMultiplayer::UnitKilled(const std::string& tag, const std::string& type) {
    // A dead client soldier is the master's kill and is announced on this device. Any other is the
    // client's kill, and the notice is sent to the other device.
    if (tag == clientUnit) {
        // The call may come to either castle, but the master's kills are kept on this device's own
        // one, because its `EndBattle` reads them.
        if (Entity* local = LocalCastle.get())
            if (auto* own = local->get<CastleMultiplayer>()) {
                ++own->masterKills;
                duelReport::noteKills(own->masterKills, own->clientKills);
            }
        KillNotification(type);
    } else {
        ++clientKills;
        duelReport::noteKills(masterKills, clientKills);
        if (crown::NetworkView* v = view()) {
            const std::vector<crown::CallValue> args{type};
            world().room().rpc(*v, "ClientKillNotification", crown::RpcTarget::Others, args);
        }
    }
}

void CastleMultiplayer::KillNotification(const std::string& unitType) {
    // Searches for the interface when this castle's `Initialize` has not stored it, so an early
    // notice still appears.
    GameUI* ui = gameUI ? gameUI.get() : world().findComponent<GameUI>();
    if (!ui) return;
    Entity* notice = world().spawn(ui->killLabel, {}, crown::Quat::identity());
    if (!notice) return;
    Entity* list = ui->killList.get();
    if (list) {
        // Counted before the new notice joins, or it would count itself. With two notices there
        // and a height of 30, the third goes down by 2 * (30 + 4) = 68.
        const int before = list->childCount();
        notice->setParent(list, false);
        // Newest at the bottom of the list, each below the one before.
        if (auto* rect = notice->get<crown::UiRect>())
            rect->anchoredPosition.y -= static_cast<float>(before) * (rect->sizeDelta.y + killLabelGap);
    }
    if (crown::UiText* text = textOf(notice)) text->text = "ENEMY " + upperCase(unitType) + " KILLED";
}

void CastleMultiplayer::ClientKillNotification(const std::string& type) {
    KillNotification(type);
}

// ---- The end ------------------------------------------------------------------------------------------------

void CastleMultiplayer::EndBattle(bool masterWon) {
    EndBattleLocally(battleDuration, masterWon, masterKills, clientKills);
    crown::NetworkView* v = view();
    if (!v) return;
    crown::RoomService& room = world().room();
    // Sends the master's figures along, so that both result panels show the same duration and
    // kills.
    const std::vector<crown::CallValue> args{battleDuration, masterWon, masterKills, clientKills};
    room.rpc(*v, "EndBattleClient", crown::RpcTarget::Others, args);
    // Sent after the result, because a device that has left the room can no longer be told how the
    // battle ended.
    room.rpc(*v, "Disconnect", crown::RpcTarget::All);
}

void CastleMultiplayer::EndBattleLocally(float duration, bool masterWon, int32_t masterKillCount,
                                         int32_t clientKillCount) {
    GameUI* ui = gameUI ? gameUI.get() : world().findComponent<GameUI>();
    if (ui) {
        // With the master as winner, the master gets true != true, a victory, and the client false
        // != true, a defeat.
        const bool lost = master != masterWon;
        setColor(ui->battleResultPanel, lost ? loseColor : victoryColor);
        setText(ui->battleResultTitle, lost ? "DEFEAT" : "VICTORY");
        // One side's losses are the other side's kills, so the same two counts swap places on the
        // client.
        setText(ui->battleResultKilledEnemies, std::to_string(master ? masterKillCount : clientKillCount));
        setText(ui->battleResultKilledAllies, std::to_string(master ? clientKillCount : masterKillCount));
        setText(ui->battleResultDuration, duelReport::durationText(duration));
        show(ui->gamePanel.get(), false);
        show(ui->battleResultPanel.get(), true);
    }
    // Marks both castles on this device: `update` then stops in each, and the loop in
    // `WatchClient` ends.
    for (CastleMultiplayer* castle : castlesOf(world())) castle->battleEnded = true;
    duelReport::noteEnd(world(), master == masterWon, duration, masterKillCount, clientKillCount);
}

void CastleMultiplayer::EndBattleClient(float duration, bool masterWon, int32_t masterKillCount,
                                        int32_t clientKillCount) {
    EndBattleLocally(duration, masterWon, masterKillCount, clientKillCount);
}

void CastleMultiplayer::Disconnect() {
    world().room().leaveRoom();
}

// ---- The strength stream ------------------------------------------------------------------------------------

void CastleMultiplayer::serializeStrengths(crown::StateStream& stream) {
    if (stream.isWriting()) {
        if (master && isOwn()) {
            // The order of these two must match the order in which they are received below.
            stream.send(masterCastleStrength);
            stream.send(clientCastleStrength);
        }
        return;
    }
    // Only the client reads, on its copy of the master's castle; the client's castle writes nothing.
    if (master) return;
    const float m = stream.receive<float>();
    const float c = stream.receive<float>();
    // A packet that could not be read whole changes nothing; the client runs on with the earlier
    // values and speeds.
    if (stream.failed()) return;
    // The first packet sets the full mark of both bars. Later ones change just the speeds, so the
    // bars slide instead of jumping.
    if (masterCastleStrengthStart == 0) {
        masterCastleStrengthStart = masterCastleStrength = m;
        clientCastleStrengthStart = clientCastleStrength = c;
    } else {
        EstimateCastleStrength(m, c);
    }
    // Stored after the estimate, which needs the time and strengths of the packet before this one.
    lastSerializeTime = static_cast<float>(world().time.time);
    lastMasterCastleStrength = m;
    lastClientCastleStrength = c;
    duelReport::noteStrengths(masterCastleStrengthStart, m, clientCastleStrengthStart, c);
}

void CastleMultiplayer::EstimateCastleStrength(float strengthMasterCastle, float strengthClientCastle) {
    const float now = static_cast<float>(world().time.time);
    // Without an earlier packet, or with no time passed since it, there is no speed to measure;
    // the old one stays and nothing is divided by zero.
    if (lastSerializeTime == 0 || now <= lastSerializeTime) return;
    // A loss counts as positive: from 100 to 90 in half a second gives 20 per second, which
    // `runStrengthDisplay` subtracts.
    strengthbarSpeedMaster = (lastMasterCastleStrength - strengthMasterCastle) / (now - lastSerializeTime);
    strengthbarSpeedClient = (lastClientCastleStrength - strengthClientCastle) / (now - lastSerializeTime);
}

// ---- Selection mode -----------------------------------------------------------------------------------------

void CastleMultiplayer::ChangeSelectionMode() {
    BoxSelectUnits* box = boxSelection.get();
    // The selector's enabled state decides, and `selectionMode` serves where there is no selector.
    // Both are set to the same value right after.
    const bool on = box ? !box->enabled() : !selectionMode;
    if (box) box->setEnabled(on);
    selectionMode = on;
    GameUI* ui = gameUI.get();
    if (ui) setColor(ui->selectionButton, on ? selectionOnColor : crown::Color::white());
    if (!on) {
        ClearSelection();
        if (ui) show(ui->boxSelectTarget.get(), false);
    }
    if (Entity* mobile = world().find(mobileControlsName)) {
        // `CanSpawn` refuses to deploy in selection mode, so the phone's deploy mode is switched
        // off along with it.
        if (on && MobileMultiplayer::deployMode)
            if (auto* controls = mobile->get<MobileMultiplayer>()) controls->ToggleDeployMode();
        MobileMultiplayer::camEnabled = !selectionMode;
    }
}

void CastleMultiplayer::ClearSelection() {
    // Walks all entities because the selection is held only in the units' own flags. Inactive
    // soldiers are cleared too, so none comes back still selected.
    for (const auto& e : world().allEntities())
        if (!e->isDestroyed())
            if (Unit* unit = e->get<Unit>()) unit->selected = false;
}

std::vector<Unit*> CastleMultiplayer::SelectedUnits() const {
    std::vector<Unit*> units;
    for (const auto& e : world().allEntities())
        if (!e->isDestroyed() && e->activeInHierarchy())
            if (Unit* unit = e->get<Unit>(); unit && unit->selected) units.push_back(unit);
    return units;
}

void CastleMultiplayer::giveMoveOrder() {
    GameUI* ui = gameUI.get();
    show(ui->boxSelectTarget.get(), true);
    const Vec3 target = MousePositionInWorld(true);
    // Nothing usable under the pointer: no order goes out, and the marker stays where it last was.
    if (target == Vec3{}) return;
    if (Entity* marker = ui->boxSelectTarget.get()) marker->setPosition(target);
    const std::vector<Unit*> units = SelectedUnits();
    if (master) {
        MoveSelected(target, units);
        return;
    }
    // A pointer means nothing on the other device, so the soldiers are named by their view ids.
    // One without a view is left out.
    std::vector<int32_t> ids;
    ids.reserve(units.size());
    for (Unit* unit : units)
        if (const auto* v = unit->entity().get<crown::NetworkView>()) ids.push_back(v->viewId);
    if (crown::NetworkView* v = view()) {
        const std::vector<crown::CallValue> args{target, ids};
        world().room().rpc(*v, "MoveSelectedRPC", crown::RpcTarget::MasterClient, args);
    }
}

void CastleMultiplayer::MoveSelected(Vec3 targetPosition, const std::vector<Unit*>& units) {
    for (Unit* unit : units)
        if (unit) unit->clickedPosition = targetPosition;
}

void CastleMultiplayer::MoveSelectedRPC(Vec3 targetPosition, const std::vector<int32_t>& ids) {
    if (!finite(targetPosition)) {
        refuse(Refusal::moveTarget,
               "MoveSelectedRPC to " + crown::describeValue(targetPosition) + ": not a finite position");
        return;
    }
    std::vector<Unit*> units;
    for (int32_t id : ids) {
        crown::NetworkView* v = world().room().findView(id);
        // A soldier that died meanwhile is skipped.
        if (!v || v->entity().isDestroyed()) continue;
        Unit* unit = v->entity().get<Unit>();
        // The client's soldiers are the ones the master did not spawn as its own.
        if (!unit || unit->local) {
            refuse(Refusal::moveId,
                   "MoveSelectedRPC of view " + std::to_string(id) + ": not one of the client's soldiers");
            // Drops this id alone; the client's own soldiers in the same order still march.
            continue;
        }
        units.push_back(unit);
    }
    MoveSelected(targetPosition, units);
}

// A zero vector stands for no usable point, and both callers test for it. Without `groundOnly` a
// soldier under the pointer counts as well, which lets the bomb be aimed straight at one.
Vec3 CastleMultiplayer::MousePositionInWorld(bool groundOnly) const {
    crown::World& w = world();
    crown::Camera* camera = w.mainCamera();
    if (!camera) return {};
    crown::RaycastHit hit;
    if (!w.raycast(camera->screenPointToRay(w.input.mousePosition), rayLength, hit) || !hit.entity) return {};
    if (!CompareTag(hit.entity->tag())) return {};
    if (groundOnly && !hit.entity->compareTag(groundTag)) return {};
    return hit.point;
}

// Leaves out the castles' tags: with the pointer on a castle part the bomb marker stays put and no
// bomb is dropped.
bool CastleMultiplayer::CompareTag(const std::string& tag) const {
    return tag == groundTag || tag == clientUnit || tag == masterClientUnit;
}

void CastleMultiplayer::CheckSelectionModeLabel() {
    const crown::InputState& input = world().input;
    if (selectionMode) {
        // A press restarts the clock. Released after 0.2 seconds it is under the 0.3 limit and
        // brings the reminder; after 0.5 seconds it was a drag and brings none.
        if (input.getMouseButtonDown(crown::mouseLeft))
            clickTime = 0;
        else if (clickTime < tapSeconds && input.getMouseButtonUp(crown::mouseLeft) && gameUI &&
                 !shown(gameUI->selectionModeLabel))
            startRoutine(SelectionModeReminder());
    }
    clickTime += world().time.deltaTime;
}

crown::Routine CastleMultiplayer::SelectionModeReminder() {
    crown::Ref<Entity> label = gameUI ? gameUI->selectionModeLabel : crown::Ref<Entity>{};
    show(label.get(), true);
    co_await crown::waitSeconds(reminderSeconds);
    show(label.get(), false);
}

// ---- The bomb -----------------------------------------------------------------------------------------------

void CastleMultiplayer::chargeBomb() {
    GameUI* ui = gameUI.get();
    crown::UiImage* bar = imageOf(ui->bombLoadingBar.get());
    // The last step may overshoot: 0.99 plus 0.02 gives 1.01. The next tick then sets exactly 1
    // and changes the colour, and the colour test keeps later ticks from writing either again.
    if (bombProgress < 1) {
        bombProgress += world().time.deltaTime * bombLoadingSpeed;
        if (bar && !(bar->color == chargingColor)) bar->color = chargingColor;
    } else if (bar && !(bar->color == chargedColor)) {
        bombProgress = 1;
        bar->color = chargedColor;
    } else if (!bar) {
        // Without a bar there is no colour to tell that the charge is complete, so the value is
        // simply held at 1.
        bombProgress = 1;
    }
    if (bar) bar->fillAmount = std::clamp(bombProgress, 0.0f, 1.0f);
}

// Only brings out the marker. The charge is spent in `SpawnBombMaster`, so putting the marker away
// again costs nothing.
void CastleMultiplayer::PlaceBomb() {
    if (bombProgress >= 1 && gameUI) show(gameUI->bombRange.get(), true);
}

void CastleMultiplayer::UpdateBombRange() {
    const Vec3 p = MousePositionInWorld(false);
    if (p == Vec3{}) return;
    // The marker's spotlight got its angle in `Initialize`, so the height and that angle together
    // set the size of the lit circle; changing either one changes what the player sees.
    if (Entity* marker = gameUI ? gameUI->bombRange.get() : nullptr) marker->setPosition({p.x, bombMarkerHeight, p.z});
}

void CastleMultiplayer::dropBomb(const crown::RaycastHit& hit, bool hitSomething) {
    if (pointerOverInterface()) {
        // With a mouse, a press on the interface puts the marker away and keeps the charge. With
        // the phone controls present the marker stays out.
        if (!mobileControlsPresent() && gameUI) show(gameUI->bombRange.get(), false);
        return;
    }
    if (hitSomething && CompareTag(hit.entity->tag())) SpawnBombMaster(hit.point);
}

void CastleMultiplayer::SpawnBombMaster(Vec3 position) {
    // Emptied before the order goes out, so a second press cannot drop another bomb while the
    // client's call is on its way.
    bombProgress = 0;
    if (gameUI) show(gameUI->bombRange.get(), false);
    if (master) {
        // The tag is that of the side to be hit: the master's bomb strikes client soldiers, and
        // the client's, through `BombRPC`, the master's.
        SpawnBomb(position, clientUnit);
    } else if (crown::NetworkView* v = view()) {
        const std::vector<crown::CallValue> args{position};
        world().room().rpc(*v, "BombRPC", crown::RpcTarget::MasterClient, args);
    }
}

void CastleMultiplayer::BombRPC(Vec3 position) {
    if (master && !isOwn()) {
        if (!finite(position)) {
            refuse(Refusal::bombPosition, "BombRPC at " + crown::describeValue(position) + ": not a finite position");
            return;
        }
        // Needs a full charge by this device's own count: 0.5 is refused and logged as 50%.
        if (clientBombCharge < 1) {
            refuse(Refusal::bombEarly, "BombRPC after " + crown::floatText(clientBombCharge * 100) +
                                           "% of a charge: the bomb cannot have charged yet");
            return;
        }
        // Emptied on acceptance, so the next bomb needs a whole charge counted from here.
        clientBombCharge = 0;
    }
    SpawnBomb(position, masterClientUnit);
}

void CastleMultiplayer::SpawnBomb(Vec3 spawnPosition, const std::string& targetTag) {
    crown::World& w = world();
    if (!bombExplosion.empty()) w.room().instantiate(bombExplosion.name, spawnPosition, crown::Quat::identity());
    // `bombRange` is the width of the blast, so half of it is the reach: 10 hits soldiers up to
    // and including 5 away from the centre.
    const float reach = bombRange * 0.5f;
    for (Entity* e : w.findAllWithTag(targetTag))
        if (!e->isDestroyed() && crown::distance(e->position(), spawnPosition) <= reach)
            if (Unit* unit = e->getInChildren<Unit>(true)) unit->Die();
}
