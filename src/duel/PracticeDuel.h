#pragma once
// The practice duel of the start menu: a duel against the duel bot with no network set-up. The bot runs in a
// headless copy of the game started as a child process (the game's per-class state allows one world per
// process); both meet on the room service of the settings, which on this machine is the game's own embedded
// server, and play the duel exactly as two players online would. The opponent is started once this device waits
// in its new room, and ended as soon as this device is on any scene but the waiting room and the battlefield,
// when a new run starts, when the game ends, and by the system if the game dies.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/os/tiedProcess.h"

class PracticeDuel : public crown::Component {
    CROWN_COMPONENT(PracticeDuel)
public:
    // Set in the scene: where the duel is played; any other scene ends the opponent.
    std::string inbetweenScene = "Waiting Room";
    std::string gameScene = "Battlefield";
    std::string opponentName = "Practice Bot";

    // Bound to the start menu's "Practice" control: connects as the start control does and, once this device
    // waits in its room, starts the opponent.
    void Practice();

    static bool opponentRunning();
    // The opponent's process id while it runs, else -1.
    static int opponentId();
    static void endOpponent();
    // Forgets a pending practice and ends the opponent: when a run starts.
    static void resetShared();
    // The hooks that start and end the opponent as scenes load; once at start-up.
    static void registerHooks();

private:
    struct Pending {
        bool waiting = false;
        std::string startScene, inbetweenScene, gameScene, opponentName, assetsRoot;
    };
    static Pending pending;
    static std::unique_ptr<crown::TiedProcess> opponent;

    static void onSceneBuilt(crown::World& world);
    static void startOpponent();
};
