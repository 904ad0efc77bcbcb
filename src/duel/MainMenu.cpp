#include "duel/MainMenu.h"

#include <string>

#include "ads/ReklamScript.h"
#include "duel/duelReport.h"
#include "navigation/nowLoading.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"
#include "progress/progressKeys.h"

namespace {

constexpr const char* modeSelection = "onoffselect";
constexpr int duelRoomSize = 2;

void show(const crown::Ref<crown::Entity>& e, bool on) {
    if (e) e->setActive(on);
}

void writeText(const crown::Ref<crown::Entity>& e, const std::string& words) {
    if (!e) return;
    if (auto* text = e->get<crown::UiText>()) text->text = words;
}

}  // namespace

void MainMenu::declare(crown::ClassBuilder<MainMenu>& b) {
    b.field("nameLabel", &MainMenu::nameLabel)
        .field("nameScreen", &MainMenu::nameScreen)
        .field("nameInput", &MainMenu::nameInput)
        .field("mainUI", &MainMenu::mainUI)
        .field("inbetweenScene", &MainMenu::inbetweenScene)
        .field("resetPanel", &MainMenu::resetPanel)
        .field("connectingUI", &MainMenu::connectingUI)
        .method("SubmitName", &MainMenu::SubmitName)
        .method("Battle", &MainMenu::Battle)
        .method("BacktoOnoff", &MainMenu::BacktoOnoff)
        .method("ConfirmReset", &MainMenu::ConfirmReset)
        .method("CancelReset", &MainMenu::CancelReset);
}

void MainMenu::awake() {
    world().room().setAutomaticallySyncScene(true);
    world().room().addListener(this);
    listening = true;
    show(resetPanel, false);
    show(connectingUI, false);
}

void MainMenu::onDestroy() {
    if (listening) world().room().removeListener(this);
    listening = false;
}

void MainMenu::start() {
    const std::string name = progressKeys::read(world().prefs(), progressKeys::username);
    if (name.empty()) {
        show(nameScreen, true);
        return;
    }
    writeText(nameLabel, name);
    show(nameScreen, false);
    world().room().setNickname(name);
}

// The reset is asked for with P, but never while the player types (a name may hold a "p") and never at once:
// it takes the campaign's progress with it.
void MainMenu::update() {
    if (!world().input.getKeyDown(crown::Key::P)) return;
    if (world().ui().focusedField() != nullptr) return;
    if (!resetPanel || resetPanel->activeSelf()) return;
    show(resetPanel, true);
}

void MainMenu::ConfirmReset() {
    show(resetPanel, false);
    world().prefs().deleteAll();
    crown::Log::write("Every saved value was deleted");
    // The name went with the rest: ask for one again.
    writeText(nameLabel, "");
    show(nameScreen, true);
}

void MainMenu::CancelReset() {
    show(resetPanel, false);
}

void MainMenu::SubmitName() {
    auto* input = nameInput ? nameInput->get<crown::UiInputField>() : nullptr;
    if (!input || input->text.empty()) return;
    const std::string name = input->text;
    world().room().setNickname(name);
    progressKeys::write(world().prefs(), progressKeys::username, name);
    writeText(nameLabel, name);
    show(nameScreen, false);
}

void MainMenu::Battle() {
    crown::RoomService& room = world().room();
    setConnecting(true);
    if (room.isConnectedAndReady()) {
        room.joinRandomRoom();
        return;
    }
    // Still on the way to the service (or out of a room): the connected event joins.
    if (room.isConnected()) return;
    if (!room.connect(gameVersion)) {
        crown::Log::write("Could not start connecting to the room service");
        setConnecting(false);
    }
}

void MainMenu::BacktoOnoff() {
    ReklamScript::ShowReelAd();
    ReklamScript::BannerGoster();
    nowLoading::canFade = true;
    nowLoading::loadOrCallOff(world(), modeSelection);
}

void MainMenu::onConnectedToMaster() {
    if (isConnecting) world().room().joinRandomRoom();
}

void MainMenu::onJoinRandomFailed(const std::string&) {
    world().room().createRoom(duelRoomSize);
}

// Without a room the player would face an empty screen until the connection dropped: the menu comes back and the
// start control tries again from the beginning.
void MainMenu::onCreateRoomFailed(const std::string& reason) {
    crown::Log::write("Creating a room failed (" + reason + ")");
    setConnecting(false);
}

void MainMenu::onDisconnected(const std::string&) {
    setConnecting(false);
}

void MainMenu::setConnecting(bool on) {
    isConnecting = on;
    show(mainUI, !on);
    show(connectingUI, on);
}

// The second player to join follows the master's scene through synchronisation.
void MainMenu::onJoinedRoom() {
    crown::RoomService& room = world().room();
    duelReport::noteRoom(world(), room.roomName(), room.isMasterClient());
    if (room.players().size() == 1) room.loadScene(inbetweenScene);
}
