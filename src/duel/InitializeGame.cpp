/*
 * Takes a duel's battlefield from its start to this device's return to the menu. After a short
 * delay the master makes one remote call, and each device answers it by initialising the castles
 * in its world and showing the banner with both names. Meanwhile the component listens to the
 * room: when the other player leaves, this device leaves too, and the event that follows loads the
 * menu unless the battle has already ended.
 */
#include "duel/InitializeGame.h"

#include <vector>

#include "ads/ReklamScript.h"
#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/duelReport.h"
#include "navigation/nowLoading.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace {

// An unset reference or an entity without a UiText is skipped, so a scene may leave labels out.
void writeText(const crown::Ref<crown::Entity>& e, const std::string& words) {
    if (!e) return;
    if (auto* text = e->get<crown::UiText>()) text->text = words;
}

}  // namespace

void InitializeGame::declare(crown::ClassBuilder<InitializeGame>& b) {
    b.field("menuScene", &InitializeGame::menuScene)
        .field("startUI", &InitializeGame::startUI)
        .field("localPlayerName", &InitializeGame::localPlayerName)
        .field("enemyPlayerName", &InitializeGame::enemyPlayerName)
        .method("StartGame", &InitializeGame::StartGame)
        .method("LoadMenu", &InitializeGame::LoadMenu)
        .method("BackToMenu", &InitializeGame::BackToMenu);
}

void InitializeGame::awake() {
    world().room().addListener(this);
    listening = true;
}

void InitializeGame::onDestroy() {
    if (listening) world().room().removeListener(this);
    listening = false;
}

// A device that arrives without a connection goes back to the menu at once; the early return keeps
// the rates, the button and the delayed start from being set up.
void InitializeGame::start() {
    crown::RoomService& room = world().room();
    if (!room.isConnected()) {
        nowLoading::loadOrCallOff(world(), menuScene);
        return;
    }
    room.setSerializationRate(streamRate);
    room.setSendRate(sendRate);
    bindMenuButton();
    startRoutine(StartUI());
}

// The first GameUI with a menu button ends the search. The binding holds its method as text, so
// "BackToMenu" must match the name registered in declare.
void InitializeGame::bindMenuButton() {
    for (const auto& e : world().allEntities()) {
        auto* ui = e->get<GameUI>();
        if (!ui || !ui->menuButton) continue;
        if (auto* click = ui->menuButton->get<crown::UiButton>()) {
            crown::MethodBinding binding;
            binding.target = &entity();
            binding.component = std::string(className);
            binding.method = "BackToMenu";
            click->onClick.push_back(std::move(binding));
        }
        return;
    }
}

// The delay gives the other device's castle time to arrive before the castles are set up.
crown::Routine InitializeGame::StartUI() {
    co_await crown::waitSeconds(startDelay);
    crown::RoomService& room = world().room();
    // Both devices run this routine, but one sender is enough: a call from each would initialise
    // the castles twice.
    if (!room.isMasterClient()) co_return;
    if (auto* view = entity().get<crown::NetworkView>()) room.rpc(*view, "StartGame", crown::RpcTarget::All);
}

void InitializeGame::StartGame() {
    std::vector<CastleMultiplayer*> castles;
    for (const auto& e : world().allEntities())
        if (!e->isDestroyed() && e->activeInHierarchy())
            if (auto* castle = e->get<CastleMultiplayer>()) castles.push_back(castle);
    // Initialising a castle may spawn entities: the list is taken first.
    for (CastleMultiplayer* castle : castles) castle->Initialize();
    duelReport::noteStart(world());
    startRoutine(ShowStartUI());
}

crown::Routine InitializeGame::ShowStartUI() {
    crown::RoomService& room = world().room();
    duelReport::notePlayers(room.localPlayer().nickname, room.nextPlayer().nickname);
    for (size_t i = 0; i < localPlayerName.size(); ++i) {
        writeText(localPlayerName[i], room.localPlayer().nickname);
        // The local list sets the count: with two local labels and one enemy label, i = 1 fills
        // only the local one.
        if (i < enemyPlayerName.size()) writeText(enemyPlayerName[i], room.nextPlayer().nickname);
    }
    if (startUI)
        if (auto* animator = startUI->get<crown::Animator>()) animator->setTrigger("start");
    co_await crown::waitSeconds(bannerSeconds);
    if (startUI) startUI->setActive(false);
}

void InitializeGame::onPlayerLeftRoom(const crown::RoomPlayer& player) {
    crown::Log::write("OnPlayerLeftRoom() " + player.nickname);
    duelReport::noteOtherPlayerLeft(world(), player.nickname);
    world().room().leaveRoom();
}

// After the end the results panel stays on screen; before it, the duel is over for this device too.
void InitializeGame::onLeftRoom() {
    duelReport::noteLeftRoom(world());
    if (!BattleEnded()) LoadMenu();
}

// Without a local castle the battle counts as not ended, so onLeftRoom then loads the menu.
bool InitializeGame::BattleEnded() const {
    crown::Entity* own = CastleMultiplayer::LocalCastle.get();
    if (!own) return false;
    auto* castle = own->get<CastleMultiplayer>();
    return castle && castle->battleEnded;
}

// Once the battle has ended, onLeftRoom leaves the results on screen, so the menu has to be loaded
// from here.
void InitializeGame::BackToMenu() {
    crown::RoomService& room = world().room();
    // Left before the menu loads, so the start menu never finds this device still in the finished duel's room.
    if (room.inRoom()) room.leaveRoom();
    LoadMenu();
}

void InitializeGame::LoadMenu() {
    ReklamScript::ShowReelAd();
    nowLoading::loadOrCallOff(world(), menuScene);
}
