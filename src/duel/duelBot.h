#pragma once
// A player for the online duel, used by headless runs (--bot), the end-to-end tests and the practice duel's
// opponent. It plays only through the input snapshot, as a person would: on "Start Menu" it types its name and
// presses start; in the waiting room it waits; on the battlefield it picks troops and deploys them on its own
// half when it has the gold, draws a rectangle over its soldiers and orders them at the enemy castle, arms the
// bomb when it is charged and drops it where enemies gather; once the duel is over it closes the game.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/input/input.h"

namespace crown {

class World;

class DuelBot final : public InputSource {
public:
    struct Counts {
        int64_t taps = 0;
        int64_t deployTaps = 0;
        int64_t troopChoices = 0;
        int64_t rectangles = 0;
        int64_t moveOrders = 0;
        int64_t bombsArmed = 0;
        int64_t bombsDropped = 0;
        int64_t selectionToggles = 0;
    };

    explicit DuelBot(World& world);
    ~DuelBot() override;
    DuelBot(const DuelBot&) = delete;
    DuelBot& operator=(const DuelBot&) = delete;

    void fill(InputState& state, World& world) override;

    class Mind;

private:
    std::unique_ptr<Mind> mind;
};

// True on the duel's three scenes: "Start Menu", "Waiting Room" and "Battlefield".
bool isDuelScene(World& world);

// Registers the bot "duel" with the headless runner's bots, and its report section "duelBot".
//   CROWNMARCH_DUEL_BOT_NAME=TEXT     the name it types (default "Duel Bot")
//   CROWNMARCH_DUEL_BOT_QUIT_AFTER=S  it closes the game S game seconds into the duel, before the end
//   CROWNMARCH_DUEL_BOT_STAY=1        it stays on the results panel instead of closing the game
//   CROWNMARCH_DUEL_BOT_PRACTICE=1    it presses the start menu's practice control instead of start
//   CROWNMARCH_DUEL_BOT_MOST_SOLDIERS=N  it deploys no more than N times in a duel (a weaker opponent)
//   CROWNMARCH_BOT_TRACE=1            it traces its decisions to stderr
void registerDuelBot();

}  // namespace crown
