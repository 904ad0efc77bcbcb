#include "duel/PracticeDuel.h"

#include <cstdlib>

#include "duel/MainMenu.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/run/runReport.h"
#include "platform/scene/assets.h"

PracticeDuel::Pending PracticeDuel::pending;
std::unique_ptr<crown::TiedProcess> PracticeDuel::opponent;

namespace {

// The opponent plays as long as any duel could last; the duel's end or this device's next scene ends it sooner.
constexpr const char* opponentSeconds = "86400";
// A run that plays faster than the wall clock (a test) passes its pace on to the opponent.
constexpr const char* paceVariable = "CROWNMARCH_PRACTICE_PACE";

}  // namespace

void PracticeDuel::declare(crown::ClassBuilder<PracticeDuel>& b) {
    b.field("inbetweenScene", &PracticeDuel::inbetweenScene)
        .field("gameScene", &PracticeDuel::gameScene)
        .field("opponentName", &PracticeDuel::opponentName)
        .method("Practice", &PracticeDuel::Practice);
}

void PracticeDuel::Practice() {
    MainMenu* menu = world().findComponent<MainMenu>();
    if (!menu || menu->connecting() || opponentRunning()) return;
    pending = {true, world().activeSceneName(), inbetweenScene, gameScene, opponentName, world().assets().root()};
    menu->Battle();
}

bool PracticeDuel::opponentRunning() {
    return opponent && opponent->running();
}

int PracticeDuel::opponentId() {
    return opponentRunning() ? static_cast<int>(opponent->id()) : -1;
}

void PracticeDuel::endOpponent() {
    if (!opponent) return;
    opponent->end();
    opponent.reset();
    crown::Log::write("Practice: the opponent has ended");
}

void PracticeDuel::resetShared() {
    pending = {};
    endOpponent();
}

void PracticeDuel::registerHooks() {
    crown::registerSceneBuiltHook("practice duel", onSceneBuilt);
    crown::registerRunStartHook("practice duel", resetShared);
    // A game that ends normally takes its opponent along; the tie covers one that dies.
    static const bool endsAtExit = std::atexit([] { PracticeDuel::endOpponent(); }) == 0;
    (void)endsAtExit;
}

void PracticeDuel::onSceneBuilt(crown::World& world) {
    const std::string& scene = world.activeSceneName();
    if (pending.waiting) {
        if (scene == pending.inbetweenScene) {
            // This device made the room and waits in it: now the opponent can only join this one.
            pending.waiting = false;
            startOpponent();
            return;
        }
        // Someone else's room was joined first: that player is the opponent.
        if (scene == pending.gameScene) pending.waiting = false;
        return;
    }
    if (opponent && scene != pending.inbetweenScene && scene != pending.gameScene) endOpponent();
}

void PracticeDuel::startOpponent() {
    const std::string program = crown::currentExecutablePath();
    std::vector<std::string> args = {program,         "--headless",       "--online",        "--bot",
                                     "--scene",       pending.startScene, "--memory-prefs",  "--seconds",
                                     opponentSeconds, "--assets",         pending.assetsRoot};
    if (const char* pace = std::getenv(paceVariable); pace && *pace) {
        args.push_back("--pace");
        args.push_back(pace);
    }
    std::string error;
    opponent = crown::TiedProcess::start(args, {"CROWNMARCH_DUEL_BOT_NAME=" + pending.opponentName}, "", error);
    if (!opponent) {
        crown::Log::write("Practice: cannot start the opponent: " + error);
        return;
    }
    crown::Log::write("Practice: started the opponent (process " + std::to_string(opponent->id()) + ")");
}
